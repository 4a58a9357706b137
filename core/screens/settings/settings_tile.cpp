/*
 * Lays out a settings row that acts as one button, and supplies the shared helpers for rows of
 * other kinds. A row is put together from a text column, then makeRow for the layout with its
 * leading icon, and then the column and a trailing widget appended by the caller. The labels hold
 * the texts, and the getters read them back from there.
 */
#include "core/screens/settings/settings_tile.h"

#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kHorizontalPadding = 16;
constexpr int kVerticalPadding = 14;
constexpr int kSettingsTileIconSize = 24;
constexpr int kSettingsTileChevronSize = 22;
constexpr int kSettingsTileGap = 16;
constexpr int kTextGap = 3;
constexpr engine::ui::TextStyle kSettingsTileTitleStyle {15, QFont::DemiBold, palette::kWhite};
constexpr engine::ui::TextStyle kSettingsTileDescriptionStyle {13, QFont::Normal, palette::kGrey};
} // namespace

namespace settings_tile {

// Installs the layout on the tile itself, so the tile must not have a layout yet. The icon is
// already in place on return; what the caller adds next appears to its right, in the order added.
QHBoxLayout *makeRow(QWidget *tile, const QString &iconName)
{
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding,
                            kVerticalPadding);
    row->setSpacing(kSettingsTileGap);
    row->addWidget(new engine::ui::IconLabel(iconName, palette::kAccent, kSettingsTileIconSize), 0,
                   Qt::AlignVCenter);
    return row;
}

// The column has no parent yet; it gets one when the caller adds it to a row with addLayout.
QVBoxLayout *makeTextColumn()
{
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kTextGap);
    return column;
}

QLabel *makeTitle(const QString &text)
{
    auto *label = engine::ui::makeLabel(text, kSettingsTileTitleStyle);
    label->setObjectName(QStringLiteral("tileTitle"));
    label->setWordWrap(true);
    return label;
}

QLabel *makeDescription(const QString &text)
{
    auto *label = engine::ui::makeLabel(text, kSettingsTileDescriptionStyle);
    label->setObjectName(QStringLiteral("tileSubtitle"));
    label->setWordWrap(true);
    return label;
}

} // namespace settings_tile

SettingsTile::SettingsTile(const QString &iconName, const QString &title, const QString &subtitle,
                           QWidget *parent)
    : Card(parent), _title(settings_tile::makeTitle(title))
{
    // The row is drawn by the card around it; only the press and hover wash are its own.
    setBackground(palette::kTransparent);
    setBorderColor(palette::kTransparent);
    setClickable(true);
    // The title is a separate child label, so the clickable card is given the same text as its
    // accessible name.
    setAccessibleName(title);

    auto *texts = settings_tile::makeTextColumn();
    texts->addWidget(_title);
    // An empty subtitle creates no label at all, so the title stands alone and is centred without
    // a gap beneath it.
    if (!subtitle.isEmpty()) {
        _subtitle = settings_tile::makeDescription(subtitle);
        texts->addWidget(_subtitle);
    }
    QHBoxLayout *row = settings_tile::makeRow(this, iconName);
    // Stretch 1 gives the texts all spare width, which pushes the chevron to the right edge.
    row->addLayout(texts, 1);
    row->addWidget(new engine::ui::IconLabel(QStringLiteral("chevron_right"), palette::kGrey,
                                             kSettingsTileChevronSize),
                   0, Qt::AlignVCenter);
}

QString SettingsTile::title() const
{
    return _title->text();
}

QString SettingsTile::subtitle() const
{
    // _subtitle stays null when the row was built without a subtitle, and the answer is then an
    // empty string.
    return _subtitle ? _subtitle->text() : QString();
}

} // namespace kelvane
