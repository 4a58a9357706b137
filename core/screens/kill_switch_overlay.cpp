/*
 * Shows a centred message with a retry and a disconnect button on top of another widget. The
 * overlay takes no action itself: clicks go to the two callbacks given to the constructor, and the
 * owner reports progress back through setReconnecting. That method alone switches between the two
 * looks, the spinner while reconnecting and the retry button otherwise. The constructor calls it
 * once to settle the initial look.
 */
#include "core/screens/kill_switch_overlay.h"

#include "engine/ui/icons.h"
#include "engine/ui/palette.h"
#include "engine/ui/spinner.h"
#include "engine/ui/text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
// Nearly opaque: only 4 % of what lies beneath shows through.
constexpr qreal kOpacity = 0.96;
constexpr int kKillSwitchOverlayShieldSize = 72;
constexpr int kMargin = 32;
constexpr int kKillSwitchOverlaySpacing = 16;
constexpr int kButtonHeight = 48;
const QString kReconnectingText =
    QStringLiteral("Kill Switch paused the app while it tries to reconnect automatically.");
const QString kDroppedText =
    QStringLiteral("Kill Switch paused the app because the VPN tunnel dropped unexpectedly.");
} // namespace

// The explanation, spinner and retry button are kept as members because setReconnecting changes
// them later; the other widgets never change after construction and stay local.
KillSwitchOverlay::KillSwitchOverlay(QWidget *body, std::function<void()> onRetry,
                                     std::function<void()> onDisconnect)
    : Cover(body, palette::withOpacity(palette::kBackground, kOpacity)),
      _onRetry(std::move(onRetry)),
      _onDisconnect(std::move(onDisconnect)),
      _explanation(engine::ui::makeLabel(kDroppedText, engine::ui::text::kSecondary)),
      _spinner(new engine::ui::Spinner),
      _retry(new QPushButton(QStringLiteral("Try Reconnecting")))
{
    setObjectName(QStringLiteral("killSwitchOverlay"));
    auto *shield = new engine::ui::IconLabel(QStringLiteral("shield"), palette::kLightRed,
                                             kKillSwitchOverlayShieldSize);
    shield->setIconStyle(engine::ui::IconStyle::Outlined);
    auto *title =
        engine::ui::makeLabel(QStringLiteral("Connection Lost"), engine::ui::text::kHeadline);
    _explanation->setObjectName(QStringLiteral("killSwitchExplanation"));
    _explanation->setWordWrap(true);
    _explanation->setAlignment(Qt::AlignCenter);
    _spinner->setObjectName(QStringLiteral("killSwitchSpinner"));
    _retry->setObjectName(QStringLiteral("killSwitchRetryButton"));
    _retry->setMinimumHeight(kButtonHeight);
    auto *disconnect = new QPushButton(QStringLiteral("Disconnect"));
    disconnect->setObjectName(QStringLiteral("killSwitchDisconnectButton"));
    disconnect->setFlat(true);
    // An empty std::function throws when called, so a missing callback makes the click do nothing.
    // With this as the context object, the connection ends along with the overlay.
    connect(_retry, &QPushButton::clicked, this, [this] {
        if (_onRetry)
            _onRetry();
    });
    connect(disconnect, &QPushButton::clicked, this, [this] {
        if (_onDisconnect)
            _onDisconnect();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kKillSwitchOverlaySpacing);
    // Together with the equal stretch at the end, this centres the group vertically.
    column->addStretch(1);
    column->addWidget(shield, 0, Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(_explanation);
    column->addWidget(_spinner, 0, Qt::AlignHCenter);
    column->addWidget(_retry);
    column->addWidget(disconnect, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Must come after the widgets are in the layout: setVisible(true) on a button that has no
    // parent yet would open it as a separate window.
    setReconnecting(false);
}

// Spinner and retry button are never wanted together, so a retry cannot be pressed during an
// automatic attempt. The layout gives a hidden widget no room, so the disconnect button moves up
// or down a little with the change.
void KillSwitchOverlay::setReconnecting(bool reconnecting)
{
    _reconnecting = reconnecting;
    _explanation->setText(reconnecting ? kReconnectingText : kDroppedText);
    _spinner->setVisible(reconnecting);
    _retry->setVisible(!reconnecting);
}

QString KillSwitchOverlay::explanation() const
{
    return _explanation->text();
}

} // namespace kelvane
