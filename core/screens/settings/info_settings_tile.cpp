/*
 * Builds a read-only settings row with the shared settings_tile helpers, placing a column of
 * title, value and description before a check mark. It connects no signals and keeps no state, so
 * a new value needs a new tile.
 */
#include "core/screens/settings/info_settings_tile.h"

#include "core/screens/settings/settings_tile.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kInfoSettingsTileCheckSize = 22;
constexpr engine::ui::TextStyle kInfoSettingsTileValueStyle {14, QFont::DemiBold, palette::kAccent};
constexpr engine::ui::TextStyle kDescriptionStyle {12, QFont::Normal, palette::kGrey};
} // namespace

InfoSettingsTile::InfoSettingsTile(const QString &iconName, const QString &title,
                                   const QString &value, const QString &description,
                                   QWidget *parent)
    : QWidget(parent)
{
    auto *shownValue = engine::ui::makeLabel(value, kInfoSettingsTileValueStyle);
    shownValue->setObjectName(QStringLiteral("tileValue"));
    // Lets a long value break into more lines instead of widening the row.
    shownValue->setWordWrap(true);
    auto *shownDescription = engine::ui::makeLabel(description, kDescriptionStyle);
    shownDescription->setObjectName(QStringLiteral("tileSubtitle"));
    shownDescription->setWordWrap(true);

    auto *texts = settings_tile::makeTextColumn();
    texts->addWidget(settings_tile::makeTitle(title));
    texts->addWidget(shownValue);
    texts->addWidget(shownDescription);
    QHBoxLayout *row = settings_tile::makeRow(this, iconName);
    // The stretch gives the texts the spare width; the check mark, added with stretch 0, keeps its
    // own size and is centred beside however many lines the texts take.
    row->addLayout(texts, 1);
    row->addWidget(new engine::ui::IconLabel(QStringLiteral("verified"), palette::kGreen,
                                             kInfoSettingsTileCheckSize),
                   0, Qt::AlignVCenter);
}

} // namespace kelvane
