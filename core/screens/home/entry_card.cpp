/*
 * Lays out a card from a Look in one go: symbol, then the texts, which take the spare width, then
 * the chevron. The look is not kept and there is no setter, so different contents need a new card,
 * and what a click does is left to the code that connects to it.
 */
#include "core/screens/home/entry_card.h"

#include "engine/ui/icons.h"
#include "engine/ui/pill_badge.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kEntryCardIconSize = 30;
constexpr int kChevronSize = 22;
constexpr int kEntryCardBadgeTextSize = 10;
constexpr int kEntryCardGap = 14;
constexpr engine::ui::TextStyle kEntryCardTitleStyle {15, QFont::Bold, palette::kWhite};
} // namespace

EntryCard::EntryCard(const Look &look, QWidget *parent) : Card(parent)
{
    setClickable(true);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = engine::ui::makeLabel(look.title, kEntryCardTitleStyle);
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    // No badge widget is made for an empty text, so the title gets the whole row and badgeColour
    // goes unused.
    if (!look.badge.isEmpty()) {
        auto *badge = new engine::ui::PillBadge(look.badge, look.badgeColour);
        badge->setTextSize(kEntryCardBadgeTextSize);
        titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    auto *subtitle = engine::ui::makeLabel(look.subtitle, engine::ui::text::kCaption);
    subtitle->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addLayout(titleRow);
    texts->addWidget(subtitle);

    // Installed on the card itself, so adding the nested layouts also makes the card the parent of
    // their labels.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    row->setSpacing(kEntryCardGap);
    row->addWidget(new engine::ui::IconLabel(look.iconName, look.iconColour, kEntryCardIconSize));
    row->addLayout(texts, 1);
    row->addWidget(
        new engine::ui::IconLabel(QStringLiteral("chevron_right"), palette::kGrey, kChevronSize));
}

} // namespace kelvane
