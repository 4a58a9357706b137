#pragma once

#include <QPoint>
#include <QString>

class QWidget;

// Pointer and key input made up the way a window system would deliver it: to the deepest widget
// under the point, passed up to its parents until one accepts it.
namespace engine::inspector {

// A press and release at `pos` (in `widget`'s coordinates).
void tap(QWidget *widget, QPoint pos);
// A press at `from`, a few moves to `from + delta` and a release there.
void drag(QWidget *widget, QPoint from, QPoint delta);
// Return pressed and released in `widget`.
void pressReturn(QWidget *widget);

// Replaces the content of a line or text field as a user's edit would (the edit signals fire).
// False with `error` set when `widget` is not an editable field.
bool replaceText(QWidget *widget, const QString &text, QString *error);

} // namespace engine::inspector
