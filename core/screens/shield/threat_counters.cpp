/*
 * Lays out a card with three counter columns in one row, separated by vertical dividers.
 * addCounter() builds a column, takes the field's present value for the first text and subscribes
 * the number label to the field, so later values go straight into the label without passing
 * through ThreatCounters. The constructor keeps the labels it gets back, and the text getters read
 * what these labels show instead of asking the service again.
 */
#include "core/screens/shield/threat_counters.h"

#include "core/screens/shield/shield_section.h"
#include "core/services/shield_security_service.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kThreatCountersIconSize = 26;
constexpr engine::ui::TextStyle kThreatCountersCountStyle {22, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kThreatCountersLabelStyle {12, QFont::Normal, palette::kGrey};

// One counter's column; its number follows `field`.
QLabel *addCounter(QHBoxLayout *row, const QString &icon, const QColor &colour,
                   const QString &label, engine::ObservableValue<qint64> &field,
                   const QString &objectName)
{
    // QString::number() adds no group separators, so 1234567 shows as "1234567". The subscription
    // below formats the same way, which keeps the first text and later ones alike.
    auto *count = engine::ui::makeLabel(QString::number(field.value()), kThreatCountersCountStyle);
    count->setObjectName(objectName);
    auto *caption = engine::ui::makeLabel(label, kThreatCountersLabelStyle);
    // Wrapping lets a long caption take a second line instead of forcing its column wider than the
    // others.
    caption->setWordWrap(true);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new engine::ui::IconLabel(icon, colour, kThreatCountersIconSize), 0,
                      Qt::AlignHCenter);
    for (QLabel *text : {count, caption}) {
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
    }
    // The equal stretch gives the columns matching shares of the row, while the dividers, added
    // without one, keep their own width.
    row->addLayout(column, 1);
    field.subscribe(count, [count](qint64 value) { count->setText(QString::number(value)); });
    return count;
}

} // namespace

ThreatCounters::ThreatCounters(QWidget *parent) : Card(parent)
{
    setObjectName(QStringLiteral("threatCounters"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    row->setSpacing(kDefaultPadding / 2);
    _trackers = addCounter(
        row, QStringLiteral("visibility_off"), palette::kAccent, QStringLiteral("Rastreadores"),
        KelvaneShieldService::blockedTrackersCount(), QStringLiteral("trackersCount"));
    row->addWidget(makeVerticalDivider());
    _ads = addCounter(row, QStringLiteral("block"), palette::kAmber,
                      QStringLiteral("Anúncios/Scripts"), KelvaneShieldService::blockedAdsCount(),
                      QStringLiteral("adsCount"));
    row->addWidget(makeVerticalDivider());
    _malware = addCounter(
        row, QStringLiteral("bug_report"), palette::kGreen, QStringLiteral("Phishing/Malware"),
        KelvaneShieldService::blockedMalwareCount(), QStringLiteral("malwareCount"));
}

QString ThreatCounters::trackersText() const
{
    return _trackers->text();
}

QString ThreatCounters::adsText() const
{
    return _ads->text();
}

QString ThreatCounters::malwareText() const
{
    return _malware->text();
}

} // namespace kelvane
