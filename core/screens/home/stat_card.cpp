/*
 * Stacks a symbol, a caption and a value in a column. The symbol and caption are fixed at
 * construction; only the value changes afterwards, through setValue, and it is empty until the
 * first call.
 */
#include "core/screens/home/stat_card.h"

#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kStatCardIconSize = 22;
constexpr int kStatCardSpacing = 6;
constexpr engine::ui::TextStyle kValueStyle {17, QFont::Bold, palette::kWhite};
} // namespace

StatCard::StatCard(const QString &iconName, const QString &label, QWidget *parent)
    : Card(parent), _value(engine::ui::makeLabel(QString(), kValueStyle))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    column->setSpacing(kStatCardSpacing);
    column->addWidget(new engine::ui::IconLabel(iconName, palette::kGrey, kStatCardIconSize));
    column->addWidget(engine::ui::makeLabel(label, engine::ui::text::kCaption));
    column->addWidget(_value);
}

void StatCard::setValue(const QString &value)
{
    _value->setText(value);
}

QString StatCard::value() const
{
    // Read back from the label, so the shown text and the reported one cannot differ.
    return _value->text();
}

} // namespace kelvane
