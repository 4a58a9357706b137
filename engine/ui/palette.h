#pragma once

#include <QColor>

// The app's colours. Every screen paints with these names, never with literals.
namespace engine::ui::palette {

inline constexpr QColor kBackground {0x0A, 0x16, 0x28}; // screens, app bars
inline constexpr QColor kCard {0x1A, 0x29, 0x42}; // cards, panels, bottom bar, snack bars
inline constexpr QColor kBorder {0x2A, 0x3F, 0x5F}; // card borders, dividers
inline constexpr QColor kAccent {0x3B, 0x82, 0xF6}; // buttons, selected items, links
inline constexpr QColor kLightBlue {0x60, 0xA5, 0xFA};

// Status roles.
inline constexpr QColor kGreen {0x4C, 0xAF, 0x50}; // success, protected
inline constexpr QColor kAmber {0xFF, 0xC1, 0x07}; // warnings
inline constexpr QColor kOrange {0xFF, 0x98, 0x00}; // warnings
inline constexpr QColor kRed {0xF4, 0x43, 0x36}; // failure, exposed
inline constexpr QColor kLightRed {0xE5, 0x73, 0x73}; // soft failure symbols
inline constexpr QColor kIndigo {0x3F, 0x51, 0xB5};

// Text.
inline constexpr QColor kWhite {0xFF, 0xFF, 0xFF};
inline constexpr QColor kGrey {0x9E, 0x9E, 0x9E}; // secondary text, inactive symbols
inline constexpr QColor kDarkGrey {0x61, 0x61, 0x61}; // disabled buttons
inline constexpr QColor kTransparent {0, 0, 0, 0};

// The same colour at `opacity` (0..1), for faint tints and outlines.
inline QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace engine::ui::palette
