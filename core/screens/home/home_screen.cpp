/*
 * Builds the home page once and refills it from a snapshot of inputs. setInputs replaces the
 * snapshot and runs refresh, which passes the values on to the parts; no part is rebuilt. User
 * actions leave through the two callbacks, except the shield card, which pushes a page on the
 * stack. Pressing the main button changes no state here: the page shows a new state only when new
 * inputs arrive.
 */
#include "core/screens/home/home_screen.h"

#include "core/screens/home/connection_path.h"
#include "core/screens/home/entry_card.h"
#include "core/screens/home/home_server_card.h"
#include "core/screens/home/shield_summary.h"
#include "core/screens/home/stat_card.h"
#include "core/screens/home/status_emblem.h"
#include "core/screens/shield/security_scanner_screen.h"
#include "engine/ui/big_button.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/pill_badge.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;
using engine::ui::BigButton;

namespace {
constexpr int kHomePageMargin = 20;
constexpr int kSectionSpacing = 16;
// Passed to _onTabChange as they are, so these numbers must match the tab numbering its receiver
// uses.
constexpr int kEsimTab = 2;
constexpr int kPrivateAiTab = 3;
constexpr qreal kGradientOutline = 0.6;
constexpr engine::ui::TextStyle kBrandStyle {32, QFont::Bold, palette::kWhite};
// Eight characters, like a formatted time below 100 hours.
const QString kNoDuration = QStringLiteral("--:--:--");

// Pads with zeros to at least two digits and never cuts: 7 gives "07", 125 gives "125".
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The coordinates are fractions of the painted shape, so (0, 0) to (1, 1) runs from its top left
// to its bottom right corner at any size.
QBrush diagonal(const QColor &from, const QColor &to)
{
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

// The page's scrolling column, put in place before anything is made in it. Under the app's style
// sheet a widget moved to a new parent is restyled with everything it holds, so the page's parts
// are made where they stay instead of being moved there once built.
QWidget *makeScrolledColumn(QWidget *page)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    auto *layout = new QVBoxLayout(page);
    // No margins here, so the scroll area reaches the page's edges; the page margin is set on the
    // column inside it and scrolls along.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(engine::ui::makeVerticalScroll(content, QStringLiteral("homeScroll")));
    return content;
}

} // namespace

// Members are initialised in the order the class declares them, not in the order of this list, so
// _content must be declared before the parts that take it as parent. The pill and the button start
// without text and get it from the refresh() at the end.
HomeScreen::HomeScreen(const HomeScreenInputs &inputs, std::function<void()> onToggleConnection,
                       std::function<void(int)> onTabChange, QWidget *parent)
    : QWidget(parent),
      _inputs(inputs),
      _onToggleConnection(std::move(onToggleConnection)),
      _onTabChange(std::move(onTabChange)),
      _content(makeScrolledColumn(this)),
      _emblem(new StatusEmblem(_content)),
      _statusPill(new engine::ui::PillBadge({}, {}, _content)),
      _path(new ConnectionPath(_content)),
      _serverCard(new HomeServerCard(_content)),
      _mainButton(new BigButton({}, BigButton::Variant::Primary, _content)),
      _duration(new StatCard(QStringLiteral("timer"), QStringLiteral("Duration"), _content)),
      _vpnIp(new StatCard(QStringLiteral("location_on"), QStringLiteral("VPN IP"), _content)),
      _shieldSummary(new ShieldSummary(_content))
{
    setObjectName(QStringLiteral("homeScreen"));
    _statusPill->setObjectName(QStringLiteral("statusPill"));
    _mainButton->setObjectName(QStringLiteral("connectButton"));
    _duration->setObjectName(QStringLiteral("durationCard"));
    _vpnIp->setObjectName(QStringLiteral("vpnIpCard"));
    connect(_mainButton, &BigButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a page made without a callback ignores the
        // press.
        if (_onToggleConnection)
            _onToggleConnection();
    });

    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(kHomePageMargin, kHomePageMargin, kHomePageMargin, kHomePageMargin);
    column->setSpacing(kSectionSpacing);
    // Parts added with an alignment keep their own width and are centred; the ones added without
    // it span the column.
    column->addWidget(_emblem, 0, Qt::AlignHCenter);
    auto *brand = engine::ui::makeLabel(QStringLiteral("Kelvane"), kBrandStyle, _content);
    auto *tagline = engine::ui::makeLabel(QStringLiteral("Your privacy, our priority"),
                                          engine::ui::text::kSecondary, _content);
    auto *brandBlock = new QVBoxLayout;
    brandBlock->setSpacing(4);
    brandBlock->addWidget(brand, 0, Qt::AlignHCenter);
    brandBlock->addWidget(tagline, 0, Qt::AlignHCenter);
    column->addLayout(brandBlock);
    column->addWidget(_statusPill, 0, Qt::AlignHCenter);
    column->addWidget(_path);
    column->addWidget(_serverCard);
    column->addWidget(_mainButton);
    auto *stats = new QHBoxLayout;
    stats->setSpacing(12);
    stats->addWidget(_duration, 1);
    stats->addWidget(_vpnIp, 1);
    column->addLayout(stats);
    column->addWidget(_shieldSummary);
    column->addWidget(buildEntryCards(_content));
    // Takes the height left over in a tall window, so the sections stay together at the top.
    column->addStretch(1);

    // Has to come last, as it writes to the parts created above.
    refresh();
}

// Gives the three cards a container of their own, so they stand 12 apart, closer than the 16
// between the page's sections. Called once, from the constructor.
QWidget *HomeScreen::buildEntryCards(QWidget *parent)
{
    auto *cards = new QWidget(parent);
    auto *column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The two empty fields are the badge text and its colour: this card shows no badge.
    auto *shield = new EntryCard({QStringLiteral("health_and_safety"),
                                  palette::kGreen,
                                  QStringLiteral("Kelvane Shield & Monitor de Vazamentos"),
                                  {},
                                  {},
                                  QStringLiteral("DNS Anti-Malware, Auto-Shield Wi-Fi e Alerta de "
                                                 "Credenciais")});
    shield->setObjectName(QStringLiteral("shieldEntryCard"));
    connect(shield, &EntryCard::clicked, this, &HomeScreen::openShieldPage);

    auto *esim = new EntryCard({QStringLiteral("sim_card"), palette::kGreen,
                                QStringLiteral("Internet Móvel 5G (eSIM)"), QStringLiteral("NOVO"),
                                palette::kGreen,
                                QStringLiteral("Planos de dados 5G no Brasil, EUA, Europa e +130 "
                                               "países")});
    esim->setObjectName(QStringLiteral("esimEntryCard"));
    esim->setBackground(diagonal(QColor(0x0F, 0x2A, 0x4A), QColor(0x0F, 0x3D, 0x2E)));
    esim->setBorderColor(palette::withOpacity(palette::kGreen, kGradientOutline));
    connect(esim, &EntryCard::clicked, this, [this] {
        if (_onTabChange)
            _onTabChange(kEsimTab);
    });

    auto *ai = new EntryCard({QStringLiteral("auto_awesome"), palette::kLightBlue,
                              QStringLiteral("Kelvane Private AI"), QStringLiteral("ZERO-LOG"),
                              palette::kLightBlue,
                              QStringLiteral("Inteligência Artificial livre e 100% privada")});
    ai->setObjectName(QStringLiteral("privateAiEntryCard"));
    ai->setBackground(diagonal(QColor(0x1E, 0x1B, 0x4B), QColor(0x31, 0x2E, 0x81)));
    ai->setBorderColor(palette::withOpacity(palette::kIndigo, kGradientOutline));
    connect(ai, &EntryCard::clicked, this, [this] {
        if (_onTabChange)
            _onTabChange(kPrivateAiTab);
    });

    column->addWidget(shield);
    column->addWidget(esim);
    column->addWidget(ai);
    return cards;
}

// The new page receives the values held at the moment of the click, and setInputs does not forward
// later changes to it. Without a stack around this screen the click does nothing.
void HomeScreen::openShieldPage()
{
    // A full page above the shell, bar included, with the connection as it is now.
    if (auto *stack = engine::ui::PageStack::of(this))
        stack->push(new SecurityScannerScreen(_inputs.isConnected, _inputs.clientIp,
                                              _inputs.selectedServer.ping()));
}

// Replaces the whole snapshot, so the caller must fill in every field, not just the changed ones.
// There is no comparison with the old values: each call refreshes all the parts.
void HomeScreen::setInputs(const HomeScreenInputs &inputs)
{
    _inputs = inputs;
    refresh();
}

// Parts keep what they were last given, so a property set for one state has to be set for the
// opposite state too, or the old look stays on.
void HomeScreen::refresh()
{
    const bool connected = _inputs.isConnected;
    _emblem->setConnected(connected);

    // Looks at isConnected alone: during a server switch with the tunnel still reported up, the
    // pill says "Protected" while the button says "Connecting...".
    if (connected) {
        _statusPill->setText(QStringLiteral("Protected"));
        _statusPill->setColor(palette::kGreen);
        _statusPill->setTextColor(palette::kGreen);
        _statusPill->setDot(true, palette::kGreen, true);
    } else {
        _statusPill->setText(QStringLiteral("Not Protected"));
        _statusPill->setColor(palette::kGrey);
        _statusPill->setTextColor(palette::kRed);
        _statusPill->setDot(true, palette::kGrey, false);
    }

    _path->setState(connected, _inputs.isConnecting, _inputs.selectedServer);
    _serverCard->setServer(_inputs.selectedServer);

    // Busy wins: a disconnect or a server switch in progress shows "Connecting..." too.
    if (_inputs.isConnecting) {
        // The variant is left as it was, so the button keeps the colour of the state it is
        // leaving, for example red during a disconnect.
        _mainButton->setText(QStringLiteral("Connecting..."));
        _mainButton->setIconName({});
        _mainButton->setBusy(true);
    } else {
        // Ends the busy state that an earlier refresh may have left on the button.
        _mainButton->setBusy(false);
        _mainButton->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
        _mainButton->setIconName(connected ? QStringLiteral("power_off")
                                           : QStringLiteral("power_settings_new"));
        _mainButton->setVariant(connected ? BigButton::Variant::Red : BigButton::Variant::Green);
    }

    // When not connected, a duration or address still present in the inputs is ignored. When
    // connected but without a client address, the card shows "Kelvane IP" in its place.
    _duration->setValue(connected ? _formatDuration(_inputs.connectionDuration) : kNoDuration);
    _vpnIp->setValue(connected ? _inputs.clientIp.value_or(QStringLiteral("Kelvane IP"))
                               : QStringLiteral("Exposed"));
    _shieldSummary->refresh();
}

// Whole hours, then the minutes and seconds that remain: 3725 s gives 3725 / 3600 = 1 hour, 62 -
// 60 = 2 minutes and 3725 - 3720 = 5 seconds, so "01:02:05". Hours do not roll over into days:
// 90000 s gives "25:00:00".
QString HomeScreen::_formatDuration(std::chrono::seconds duration)
{
    const qint64 total = duration.count();
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 - 60 * hours;
    const qint64 seconds = total - 60 * (total / 60);
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
        twoDigits(seconds);
}

// Read from the pill itself, so it returns the text set by the latest refresh.
QString HomeScreen::statusText() const
{
    return _statusPill->text();
}

QString HomeScreen::durationText() const
{
    return _duration->value();
}

// Not necessarily an address: it can also be "Exposed" or "Kelvane IP", whichever refresh put on
// the card.
QString HomeScreen::vpnIpText() const
{
    return _vpnIp->value();
}

} // namespace kelvane
