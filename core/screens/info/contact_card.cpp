/*
 * Builds a clickable panel with an icon above two centred, wrapping texts. It does not know what a
 * tap does: the owner connects to `clicked`.
 */
#include "core/screens/info/contact_card.h"

#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kContactCardIconSize = 28;
constexpr int kContactCardPadding = 16;
constexpr engine::ui::TextStyle kContactCardTitleStyle {15, QFont::Bold, palette::kWhite};
} // namespace

ContactCard::ContactCard(const QString &iconName, const QString &title, const QString &subtitle,
                         QWidget *parent)
    : Card(parent)
{
    setClickable(true);
    // The visible title sits in a child label, so the card needs a name of its own for assistive
    // tools.
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kContactCardPadding, kContactCardPadding, kContactCardPadding,
                               kContactCardPadding);
    column->setSpacing(6);
    column->addWidget(new engine::ui::IconLabel(iconName, palette::kAccent, kContactCardIconSize),
                      0, Qt::AlignHCenter);
    // Adds to the column's spacing of 6: the icon stands 8 above the title, while title and
    // subtitle stay 6 apart.
    column->addSpacing(2);
    // The list order is the order on screen, title first. Each label spans the card's width, so
    // its text is centred by its own alignment and not by the layout.
    for (auto *label : {engine::ui::makeLabel(title, kContactCardTitleStyle),
                        engine::ui::makeLabel(subtitle, engine::ui::text::kCaption)}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
}

} // namespace kelvane
