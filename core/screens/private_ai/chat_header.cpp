/*
 * Lays out the top of the chat: a fixed-height bar with the model chip and the clear button, and a
 * tinted privacy strip built by a free function. The bar connects no signals itself; its owner
 * reaches both controls through the accessors and wires them up.
 */
#include "core/screens/private_ai/chat_header.h"

#include "core/screens/private_ai/model_chip.h"
#include "engine/ui/icon_button.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kBarPadLeft = 16;
constexpr int kBarPadRight = 8;
constexpr int kBannerPadH = 16;
constexpr int kBannerPadV = 8;
constexpr int kLockSize = 16;
constexpr qreal kBannerTint = 0.10;
constexpr qreal kBannerEdge = 0.25;
constexpr engine::ui::TextStyle kBannerStyle {12, QFont::Medium, palette::kGreen};
} // namespace

ChatTopBar::ChatTopBar(QWidget *parent)
    : QWidget(parent),
      _chip(new ModelChip),
      _clear(new engine::ui::IconButton(QStringLiteral("delete_outline"), palette::kGrey))
{
    setObjectName(QStringLiteral("chatTopBar"));
    setFixedHeight(kHeight);
    // The automatic fill paints with the palette's Window colour, so it needs the palette change
    // below to show the chat background.
    setAutoFillBackground(true);
    // This calls the widget's own palette() method, while the name before "::" is looked up only
    // among namespaces and types and so still finds the alias.
    QPalette p = palette();
    p.setColor(QPalette::Window, palette::kBackground);
    setPalette(p);

    _clear->setObjectName(QStringLiteral("clearConversationButton"));
    _clear->setLabel(QStringLiteral("Limpar Conversa"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kBarPadLeft, 0, kBarPadRight, 0);
    // The stretch gives the chip's cell all the spare width and so pushes the clear button to the
    // right edge, while the alignment keeps the chip itself at its preferred size.
    row->addWidget(_chip, 1, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(_clear);
}

// The banner is returned without a parent, so the caller must put it in a layout or otherwise take
// ownership.
QWidget *makePrivacyBanner()
{
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("privacyBanner"));
    // QLabel is a QFrame too, so a rule without the object name would also draw these borders
    // around the text inside. HexArgb keeps the opacity in the colour's name, which the default
    // format drops.
    banner->setStyleSheet(
        QStringLiteral("QFrame#privacyBanner { background: %1; "
                       "border-top: 1px solid %2; border-bottom: 1px solid %2; }")
            .arg(palette::withOpacity(palette::kGreen, kBannerTint).name(QColor::HexArgb),
                 palette::withOpacity(palette::kGreen, kBannerEdge).name(QColor::HexArgb)));
    auto *text = engine::ui::makeLabel(QStringLiteral("Privacidade Garantida: Suas mensagens são "
                                                      "apagadas automaticamente após fechar o "
                                                      "chat."),
                                       kBannerStyle);
    text->setWordWrap(true);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(kBannerPadH, kBannerPadV, kBannerPadH, kBannerPadV);
    row->setSpacing(kBannerPadV);
    row->addWidget(new engine::ui::IconLabel(QStringLiteral("lock"), palette::kGreen, kLockSize));
    row->addWidget(text, 1);
    return banner;
}

} // namespace kelvane
