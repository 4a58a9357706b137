/*
 * Lays out a heading row and, below it, one row per problem with its advice. The constructor
 * builds the heading and calls makeEntry for each entry in the order given; makeEntry in turn
 * places a dot from makeDot beside two wrapped labels. Widgets are created without a parent and
 * get one when their layout is attached to the panel. An empty list leaves just the heading.
 */
#include "core/screens/info/troubleshooting_panel.h"

#include "core/screens/info/info_page.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kTroubleshootingPanelPadding = 16;
constexpr int kWrenchSize = 22;
constexpr int kDotDiameter = 6;
// With a 6 px dot, its centre lies 7 + 3 = 10 px below the top of the row. Adjust this when the
// problem's font size changes.
constexpr int kDotTop = 7; // level with the middle of the problem's first line
constexpr int kEntryGap = 14;
constexpr engine::ui::TextStyle kTroubleshootingPanelHeadingStyle {16, QFont::Bold,
                                                                   palette::kWhite};
constexpr engine::ui::TextStyle kProblemStyle {14, QFont::DemiBold, info::kLightGrey};
constexpr engine::ui::TextStyle kAdviceStyle {13, QFont::Normal, palette::kGrey};

// A plain square frame turned into a circle by the style sheet: the corner radius is half the
// side, here 3 px for 6.
QWidget *makeDot()
{
    auto *dot = new QFrame;
    dot->setFixedSize(kDotDiameter, kDotDiameter);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                           .arg(palette::kAccent.name())
                           .arg(kDotDiameter / 2));
    return dot;
}

// Two columns side by side, the dot in the left one and the texts in the right one.
QWidget *makeEntry(const TroubleshootingPanel::Entry &entry)
{
    auto *problem = engine::ui::makeLabel(entry.problem, kProblemStyle);
    auto *advice = engine::ui::makeLabel(entry.advice, kAdviceStyle);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    for (QLabel *label : {problem, advice}) {
        // Long texts must wrap, or a single line would set the panel's minimum width.
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, kDotTop, 0, 0);
    dotColumn->addWidget(makeDot());
    // Pushes the dot to the top; otherwise it could drift down beside texts of several lines.
    dotColumn->addStretch(1);
    layout->addLayout(dotColumn);
    // The stretch factor gives spare width to the texts, while the dot's column stays as narrow as
    // the dot.
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

TroubleshootingPanel::TroubleshootingPanel(const QList<Entry> &entries, QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("troubleshootingPanel"));
    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(
        new engine::ui::IconLabel(QStringLiteral("build"), palette::kGrey, kWrenchSize));
    heading->addWidget(
        engine::ui::makeLabel(QStringLiteral("Troubleshooting"), kTroubleshootingPanelHeadingStyle),
        1);

    // Made with the panel as its parent, so it becomes the panel's layout and adopts what is added
    // below.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kTroubleshootingPanelPadding, kTroubleshootingPanelPadding,
                               kTroubleshootingPanelPadding, kTroubleshootingPanelPadding);
    column->setSpacing(kEntryGap);
    column->addLayout(heading);
    for (const Entry &entry : entries)
        column->addWidget(makeEntry(entry));
}

} // namespace kelvane
