/*
 * Asks for a Wi-Fi name and reports the answer as save or cancel requests. The signals carry no
 * text, so the receiver reads the name from field(). The length is held by two limits working
 * together: a character limit on the field and a validator that counts UTF-8 bytes.
 */
#include "core/screens/shield/add_trusted_wifi_dialog.h"

#include "core/app/text_limits.h"
#include "core/services/shield_security_service.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

namespace kelvane {

namespace {
constexpr int kAddTrustedWifiDialogSpacing = 16;

// Keeps the field within an SSID's bytes: what is typed or pasted beyond them is cut.
class SsidValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Shortens the text in place and always answers Acceptable, so a keystroke is never refused
    // and Return keeps working, since QLineEdit holds back returnPressed while its validator is
    // not satisfied. An empty text passes too.
    State validate(QString &input, int &pos) const override
    {
        const QString cut =
            text_limits::cutToUtf8Bytes(input, KelvaneShieldService::kMaxWifiNameBytes);
        if (cut.size() != input.size()) {
            input = cut;
            // The cursor must not point past the shortened text: if 20 characters are cut to 15, a
            // cursor at 18 moves to 15.
            pos = std::min<int>(pos, int(input.size()));
        }
        return Acceptable;
    }
};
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
    // This limit counts UTF-16 units, not bytes. No unit takes less than one byte in UTF-8, so it
    // never refuses a name that fits. It is not enough alone: "ã" is one unit but two bytes, which
    // is why the validator follows.
    _field->setMaxLength(int(KelvaneShieldService::kMaxWifiNameBytes));
    // QLineEdit does not take ownership of a validator, so the field is made its parent to have it
    // deleted along.
    _field->setValidator(new SsidValidator(_field));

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
    column->setSpacing(kAddTrustedWifiDialogSpacing);
    column->addWidget(title);
    column->addWidget(_field);
    column->addLayout(buttons);
    _field->setFocus();
}

} // namespace kelvane
