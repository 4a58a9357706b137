/*
 * Builds a two-part card, protection status on the left and a block total on the right, and keeps
 * its text in step with KelvaneShieldService. The constructor creates the widgets empty,
 * subscribes to service values and then calls refresh, which is the one place that fills them.
 * Since refresh reads the service afresh and holds no state between calls, it can be called again
 * at any time.
 */
#include "core/screens/home/shield_summary.h"

#include "core/services/saturating_math.h"
#include "core/services/shield_security_service.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;
using engine::ui::IconLabel;
using engine::ui::makeLabel;

namespace {
constexpr int kShieldSummaryIconSize = 18;
constexpr int kDividerWidth = 1;
constexpr engine::ui::TextStyle kShieldSummaryTitleStyle {14, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kActiveStyle {12, QFont::DemiBold, palette::kGreen};
constexpr engine::ui::TextStyle kOffStyle {12, QFont::Normal, palette::kGrey};
constexpr engine::ui::TextStyle kCountStyle {14, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kDetailStyle {12, QFont::Normal, palette::kLightBlue};

// The row starts without a parent; the icon and label get theirs when the outer layout is attached
// to the card. The stretch of 1 leaves the label all the width beside the icon, which the wrapping
// status text needs.
QHBoxLayout *iconRow(QWidget *icon, QLabel *label)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(icon);
    row->addWidget(label, 1);
    return row;
}

} // namespace

ShieldSummary::ShieldSummary(QWidget *parent)
    : Card(parent),
      _statusIcon(new IconLabel(QString(), palette::kGreen, kShieldSummaryIconSize)),
      _status(makeLabel(QString(), kActiveStyle)),
      _blocked(makeLabel(QString(), kCountStyle))
{
    setObjectName(QStringLiteral("shieldSummary"));
    _status->setObjectName(QStringLiteral("shieldSummaryStatus"));
    _blocked->setObjectName(QStringLiteral("shieldSummaryBlocked"));
    _status->setWordWrap(true);

    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(makeLabel(QStringLiteral("Kelvane Shield"), kShieldSummaryTitleStyle));
    left->addLayout(iconRow(_statusIcon, _status));

    auto *detail = makeLabel(QStringLiteral("Rastreadores & Malwares"), kDetailStyle);
    detail->setWordWrap(true);
    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    right->addLayout(iconRow(
        new IconLabel(QStringLiteral("verified_user"), palette::kAccent, kShieldSummaryIconSize),
        _blocked));
    right->addWidget(detail);

    auto *divider = new QFrame;
    divider->setFixedWidth(kDividerWidth);
    // name() gives the colour as #rrggbb, a form the style sheet accepts.
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(palette::kBorder.name()));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    row->setSpacing(kDefaultPadding);
    // Equal stretches on both sides keep the one-pixel divider in the middle, whichever text is
    // longer.
    row->addLayout(left, 1);
    row->addWidget(divider);
    row->addLayout(right, 1);

    // The generic parameter lets one lambda serve both the switch and the counter. The value
    // passed in is ignored because refresh reads the current ones itself.
    const auto follow = [this](const auto &) {
        refresh();
    };
    KelvaneShieldService::antiMalwarePhishing().subscribe(this, follow);
    KelvaneShieldService::blockedTrackersCount().subscribe(this, follow);
    // Fills the labels at once, without waiting for a first change.
    refresh();
}

void ShieldSummary::refresh()
{
    // Both branches set the icon, its style, the text and the text style, because each has to undo
    // all that the other left behind. A property added to one branch must be added to the other
    // too.
    if (KelvaneShieldService::antiMalwarePhishing().value()) {
        _statusIcon->setIcon(QStringLiteral("security"), palette::kGreen, kShieldSummaryIconSize);
        _statusIcon->setIconStyle(engine::ui::IconStyle::Filled);
        _status->setText(QStringLiteral("DNS Anti-Phishing Ativo"));
        engine::ui::setTextStyle(_status, kActiveStyle);
    } else {
        _statusIcon->setIcon(QStringLiteral("shield"), palette::kGrey, kShieldSummaryIconSize);
        _statusIcon->setIconStyle(engine::ui::IconStyle::Outlined);
        _status->setText(QStringLiteral("Desativado"));
        engine::ui::setTextStyle(_status, kOffStyle);
    }
    // Stored counters can sit anywhere in their range; the total stops at the limit like the
    // counters themselves do.
    const qint64 total =
        saturating::add(saturating::add(KelvaneShieldService::blockedTrackersCount().value(),
                                        KelvaneShieldService::blockedAdsCount().value()),
                        KelvaneShieldService::blockedMalwareCount().value());
    // Counts of 12, 5 and 1 give "18 Bloqueios". QString::number puts in no thousands separators,
    // so a large total is one run of digits.
    _blocked->setText(QString::number(total) + QStringLiteral(" Bloqueios"));
}

QString ShieldSummary::statusText() const
{
    return _status->text();
}

QString ShieldSummary::blockedText() const
{
    return _blocked->text();
}

} // namespace kelvane
