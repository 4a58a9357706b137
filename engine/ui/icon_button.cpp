/*
 * Sets up a flat, icon-only tool button whose glyph size is fixed at construction; a later change
 * of name or colour redraws the icon at that size.
 */
#include "engine/ui/icon_button.h"

#include "engine/ui/icons.h"
#include "engine/ui/palette.h"

namespace engine::ui {

IconButton::IconButton(const QString &iconName, const QColor &colour, QWidget *parent, int glyph)
    : QToolButton(parent), _glyph(glyph)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps at least 8 pixels on each side of the glyph: 24 gives the default 40, 32 gives 48.
    setFixedSize(qMax(kDefaultSize, glyph + 16), qMax(kDefaultSize, glyph + 16));
    setIconSize(QSize(glyph, glyph));
    setIconName(iconName, colour);
}

void IconButton::setIconName(const QString &iconName, const QColor &colour)
{
    _iconName = iconName;
    // An invalid colour, the default argument, means white.
    setIcon(ui::icon(iconName, colour.isValid() ? colour : palette::kWhite, _glyph));
}

void IconButton::setLabel(const QString &label)
{
    setAccessibleName(label);
    setToolTip(label);
}

} // namespace engine::ui
