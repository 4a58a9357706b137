/*
 * Layout helpers that give the page's blocks one look: a titled section, a padded card of rows,
 * and the thin lines between them. They return widgets without a parent, so the caller must place
 * the result in a layout or otherwise own it. Widgets passed in are taken over by the layout of
 * the returned one.
 */
#include "core/screens/shield/shield_section.h"

#include "engine/ui/card.h"
#include "engine/ui/text.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kShieldSectionTitleGap = 10;
constexpr int kShieldSectionRowGap = 12;
constexpr int kShieldSectionLineThickness = 1;
constexpr engine::ui::TextStyle kShieldSectionTitleStyle {16, QFont::Bold, palette::kWhite};

// Sets the colour only; the callers fix one dimension and leave the other to the layout.
QFrame *makeLine()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::NoFrame);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(palette::kBorder.name()));
    return line;
}

} // namespace

QWidget *makeShieldSection(const QString &title, QWidget *content, const QString &objectName)
{
    auto *section = new QWidget;
    section->setObjectName(objectName);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kShieldSectionTitleGap);
    auto *heading = engine::ui::makeLabel(title, kShieldSectionTitleStyle);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(content);
    return section;
}

engine::ui::Card *makeStackedCard(const QList<QWidget *> &rows)
{
    auto *card = new engine::ui::Card;
    auto *column = new QVBoxLayout(card);
    const int pad = engine::ui::Card::kDefaultPadding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(kShieldSectionRowGap);
    // A line goes before each row but the first, so three rows give two dividers, and an empty
    // list gives just the padded card.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            column->addWidget(makeHorizontalDivider());
        column->addWidget(rows.at(i));
    }
    return card;
}

QFrame *makeHorizontalDivider()
{
    QFrame *line = makeLine();
    line->setFixedHeight(kShieldSectionLineThickness);
    return line;
}

QFrame *makeVerticalDivider()
{
    QFrame *line = makeLine();
    line->setFixedWidth(kShieldSectionLineThickness);
    return line;
}

} // namespace kelvane
