#pragma once

class QApplication;

namespace engine::ui {

// What assistive technology (screen readers) learns of our own painted widgets: a clickable
// Card is a button named by its accessibleName or, without one, by the texts it shows, and it
// can be pressed through its accessible action.
void installAccessibility(QApplication &app);

} // namespace engine::ui
