#include "core/screens/shield/add_trusted_wifi_dialog.h"

#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace {
constexpr int kSpacing = 16;
} // namespace

AddTrustedWifiDialog::AddTrustedWifiDialog(const QString &draft, QWidget *parent)
    : QWidget(parent), _field(new QLineEdit(draft))
{
    setObjectName(QStringLiteral("addTrustedWifiDialog"));
    auto *title = engine::ui::makeLabel(QStringLiteral("Adicionar Wi-Fi Confiável"),
                                        engine::ui::text::kTitle);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setWordWrap(true);
    _field->setObjectName(QStringLiteral("wifiNameField"));
    _field->setPlaceholderText(QStringLiteral("Nome da rede Wi-Fi (SSID)"));

    auto *cancel = new QPushButton(QStringLiteral("Cancelar"));
    cancel->setObjectName(QStringLiteral("cancelWifiButton"));
    cancel->setFlat(true);
    auto *save = new QPushButton(QStringLiteral("Salvar Rede"));
    save->setObjectName(QStringLiteral("saveWifiButton"));
    connect(cancel, &QPushButton::clicked, this, &AddTrustedWifiDialog::cancelRequested);
    connect(save, &QPushButton::clicked, this, &AddTrustedWifiDialog::saveRequested);
    connect(_field, &QLineEdit::returnPressed, this, &AddTrustedWifiDialog::saveRequested);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(title);
    column->addWidget(_field);
    column->addLayout(buttons);
    _field->setFocus();
}

} // namespace kelvane
