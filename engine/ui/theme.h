#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

namespace engine::ui {

// Shapes shared by cards, fields and buttons.
inline constexpr int kCardRadius = 16;
inline constexpr int kFieldRadius = 12;
inline constexpr int kBorderWidth = 1;

// `colour` as a style-sheet value (#rrggbb, or rgba() when it is translucent).
QString cssColor(const QColor &colour);

// The dark palette of the app, for Qt's own controls.
QPalette darkPalette();

// The app-wide style sheet: fields, scroll areas, scroll bars, tool tips and plain buttons.
// Cards, pills, switches, chips and big buttons paint themselves.
QString styleSheet();

// Installs the Fusion style, the palette, the style sheet and the text font, and the keyboard
// and accessibility support (the focus ring, Return on buttons, names for painted controls).
void applyTheme(QApplication &app);

} // namespace engine::ui
