/*
 * Builds one settings group by stacking an upper-cased title over a card that holds the given
 * rows. The layouts take the rows, the card and the label as child widgets, so the section owns
 * them once constructed. The content is fixed after that; a change of title or rows needs a new
 * section.
 */
#include "core/screens/settings/settings_section.h"

#include "core/screens/shield/shield_section.h"
#include "engine/ui/card.h"
#include "engine/ui/text.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kSettingsSectionTitleGap = 8;
constexpr int kTitleIndent = 4;
constexpr qreal kTitleLetterSpacing = 1.2; // pixels
constexpr engine::ui::TextStyle kSettingsSectionTitleStyle {12, QFont::DemiBold, palette::kGrey};
} // namespace

SettingsSection::SettingsSection(const QString &title, const QList<QWidget *> &tiles,
                                 QWidget *parent)
    : QWidget(parent), _title(engine::ui::makeLabel(title.toUpper(), kSettingsSectionTitleStyle))
{
    _title->setObjectName(QStringLiteral("sectionTitle"));
    _title->setWordWrap(true);
    // The label's font is copied, changed and set back, so the size and weight from the title
    // style stay.
    QFont spaced = _title->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, kTitleLetterSpacing);
    _title->setFont(spaced);
    _title->setContentsMargins(kTitleIndent, 0, kTitleIndent, 0);

    auto *card = new engine::ui::Card;
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // A divider goes before each row except the first: three rows get two lines, one row gets
    // none.
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (i > 0)
            stack->addWidget(makeHorizontalDivider());
        stack->addWidget(tiles.at(i));
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSettingsSectionTitleGap);
    column->addWidget(_title);
    column->addWidget(card);
}

QString SettingsSection::title() const
{
    return _title->text();
}

} // namespace kelvane
