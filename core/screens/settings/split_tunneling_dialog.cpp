/*
 * Fills a dialog with an icon and title, an explanatory text and a single button. It neither
 * closes anything nor changes a value: a click on the button is passed on as closeRequested, and
 * whoever shows the widget acts on it. The texts are fixed Portuguese literals and do not go
 * through the app's localizations.
 */
#include "core/screens/settings/split_tunneling_dialog.h"

#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kSplitTunnelingDialogSpacing = 16;
constexpr int kSplitTunnelingDialogIconSize = 26;
} // namespace

QString SplitTunnelingDialog::message()
{
    // The adjacent literals join into one string; the blank line made by the two newlines splits
    // it into two paragraphs.
    return QStringLiteral("O Split Tunneling permite que aplicativos específicos usem a conexão "
                          "direta sem passar pela VPN.\n\n"
                          "Por padrão de segurança máxima, todo o tráfego do sistema é protegido "
                          "pelo Kelvane Protocol.");
}

SplitTunnelingDialog::SplitTunnelingDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splitTunnelingDialog"));
    auto *title = engine::ui::makeLabel(kTitle, engine::ui::text::kTitle);
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new engine::ui::IconLabel(QStringLiteral("alt_route"), palette::kAccent,
                                                  kSplitTunnelingDialogIconSize));
    titleRow->addWidget(title, 1);

    auto *text = engine::ui::makeLabel(message(), engine::ui::text::kSecondary);
    text->setObjectName(QStringLiteral("dialogMessage"));
    text->setWordWrap(true);

    auto *ok = new QPushButton(QStringLiteral("Entendido"));
    ok->setObjectName(QStringLiteral("splitTunnelingOkButton"));
    // One signal is connected straight to the other, and the checked flag of clicked is dropped
    // because closeRequested takes no argument.
    connect(ok, &QPushButton::clicked, this, &SplitTunnelingDialog::closeRequested);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSplitTunnelingDialogSpacing);
    column->addLayout(titleRow);
    column->addWidget(text);
    column->addLayout(buttons);
    // The button becomes a child of this widget only when its row is added to the column, so focus
    // is requested after that.
    ok->setFocus();
}

} // namespace kelvane
