/*
 * Holds the common frame and building blocks of the information pages. setUpInfoPage gives a bare
 * widget its background, app bar, scrolling area, icon and heading, then hands back the content
 * column for the caller to fill. The other functions make pieces for that column; their widgets
 * have no parent until a layout takes them.
 */
#include "core/screens/info/info_page.h"

#include "core/screens/info/line_spaced_label.h"
#include "engine/ui/app_bar.h"
#include "engine/ui/card.h"
#include "engine/ui/icons.h"
#include "engine/ui/layout_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kInfoPageIconSize = 48;
constexpr int kInfoPageIconGap = 16;
constexpr int kSectionTitleGap = 12;
constexpr int kSectionBottom = 24;
constexpr qreal kBodyLineHeight = 1.6;
constexpr int kPanelPadding = 16;
constexpr int kPanelGap = 12;
constexpr engine::ui::TextStyle kHeadingStyle {26, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kUpdatedStyle {14, QFont::Normal, palette::kGrey};
constexpr engine::ui::TextStyle kSectionTitleStyle {18, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kSectionBodyStyle {14, QFont::Normal, info::kLightGrey};
const QString kBullet = QStringLiteral("• ");
} // namespace

// Call it once, on a page without a layout, since a widget can hold only one. The returned column
// belongs to the content widget inside the scroll area, so callers add to it but must not delete
// it.
QVBoxLayout *setUpInfoPage(QWidget *page, const InfoPageLook &look)
{
    page->setObjectName(look.objectName);
    // A plain child widget paints no background by itself, so whatever lies behind the page would
    // show through. With auto-fill on, Qt paints the Window colour set below.
    page->setAutoFillBackground(true);
    QPalette background = page->palette();
    background.setColor(QPalette::Window, palette::kBackground);
    page->setPalette(background);

    auto *appBar = new engine::ui::AppBar(look.title);
    appBar->setTitleCentred(true);

    auto *content = new QWidget;
    // Names derive from the page's: "helpSupportScreen" gives "helpSupportScreenContent" here and
    // "helpSupportScreenScroll" for the scroll area.
    content->setObjectName(look.objectName + QStringLiteral("Content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(info::kPageMargin, info::kPageMargin, info::kPageMargin,
                               info::kPageMargin);
    column->setSpacing(0);
    column->addWidget(new engine::ui::IconLabel(look.iconName, palette::kAccent, kInfoPageIconSize),
                      0, Qt::AlignLeft);
    column->addSpacing(kInfoPageIconGap);
    auto *heading = engine::ui::makeLabel(look.heading, kHeadingStyle);
    heading->setWordWrap(true);
    column->addWidget(heading);

    auto *frame = new QVBoxLayout(page);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(appBar);
    // The stretch of 1 gives the scroll area all the height under the app bar. The bar is outside
    // it and stays in place while the content moves.
    frame->addWidget(
        engine::ui::makeVerticalScroll(content, look.objectName + QStringLiteral("Scroll")), 1);
    return column;
}

QLabel *makeLastUpdatedLabel()
{
    auto *label =
        engine::ui::makeLabel(QStringLiteral("Last updated: April 16, 2026"), kUpdatedStyle);
    label->setObjectName(QStringLiteral("lastUpdated"));
    return label;
}

engine::ui::Card *makeNotePanel(const QString &iconName, const QColor &iconColour, int iconSize,
                                const QString &text, const engine::ui::TextStyle &style)
{
    auto *panel = new engine::ui::Card;
    auto *label = engine::ui::makeLabel(text, style);
    label->setWordWrap(true);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    row->setSpacing(kPanelGap);
    // Aligned to the top, so the icon stays beside the first line when the text wraps over
    // several.
    row->addWidget(new engine::ui::IconLabel(iconName, iconColour, iconSize), 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return panel;
}

QWidget *makeInfoSection(const QString &title, const QString &body)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    // The gap between sections is this bottom margin, because the page's column has no spacing.
    // Each section, the last one included, leaves 24 below itself.
    column->setContentsMargins(0, 0, 0, kSectionBottom);
    column->setSpacing(kSectionTitleGap);
    auto *heading = engine::ui::makeLabel(title, kSectionTitleStyle);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(new LineSpacedLabel(body, kSectionBodyStyle, kBodyLineHeight));
    return section;
}

// An intro "We keep:" with bullets "a" and "b" gives "We keep:", an empty line, "• a" and "• b",
// with no line break at the end. With no bullets the two line breaks after the intro remain.
QString bulletedBody(const QString &intro, const QStringList &bullets)
{
    QStringList lines;
    for (const QString &bullet : bullets)
        lines << kBullet + bullet;
    return intro + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

} // namespace kelvane
