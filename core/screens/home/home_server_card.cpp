/*
 * Lays out one server as a row and refills it on demand. The constructor builds the labels and the
 * pill once, empty; setServer then writes the flag, names and latency into them, so the same
 * widgets serve each later selection. The server itself is not kept: what the card knows is what
 * its widgets show.
 */
#include "core/screens/home/home_server_card.h"

#include "core/screens/latency.h"
#include "engine/ui/pill_badge.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace text = engine::ui::text;

namespace {
constexpr int kHomeServerCardFlagSize = 36;
constexpr int kHomeServerCardGap = 14;
} // namespace

HomeServerCard::HomeServerCard(QWidget *parent)
    : Card(parent),
      _flag(engine::ui::makeLabel(QString())),
      _country(engine::ui::makeLabel(QString(), text::kSubtitle)),
      _city(engine::ui::makeLabel(QString(), text::kSecondary)),
      _latency(new engine::ui::PillBadge)
{
    setObjectName(QStringLiteral("homeServerCard"));
    _flag->setFont(engine::ui::emojiFont(kHomeServerCardFlagSize));
    _country->setObjectName(QStringLiteral("homeServerCountry"));
    _city->setObjectName(QStringLiteral("homeServerCity"));
    _latency->setObjectName(QStringLiteral("homeServerLatency"));

    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(_country);
    names->addWidget(_city);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    row->setSpacing(kHomeServerCardGap);
    row->addWidget(_flag);
    // The stretch of 1 gives the names all the spare width, which holds the pill at the right
    // edge.
    row->addLayout(names, 1);
    row->addWidget(_latency, 0, Qt::AlignVCenter);
}

void HomeServerCard::setServer(const VpnServer &server)
{
    _flag->setText(server.flag());
    _country->setText(server.country());
    _city->setText(server.city());
    _latency->setText(latencyText(server.ping()));
    // The qualifier is needed: inside the class, plain latencyColor finds the member below, which
    // takes no argument and hides the namespace function.
    _latency->setColor(kelvane::latencyColor(server.ping()));
}

QColor HomeServerCard::latencyColor() const
{
    return _latency->color();
}

} // namespace kelvane
