#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

// What the inspector sees of the interface: the visible widgets of the main window and of every
// other window shown above it (tool tips, stray dialogs), in paint order.
namespace engine::inspector {

// Visible widgets: the root window's first, then the other shown windows'; each parent before
// its children and later siblings after earlier ones, so later means painted above.
QList<QWidget *> visibleWidgets(QWidget *root);

// The text a widget shows, as plain text, or nothing when it shows none.
std::optional<QString> shownText(const QWidget *widget);

// Whether a user operates the widget: a button of any kind, or anything Tab stops at (fields,
// clickable cards), scrolling views aside.
bool isOperable(const QWidget *widget);

// The name assistive technology gives the widget (its accessibleName, else what it shows, as
// Qt's accessibility reports it); a field's placeholder counts. Empty when it has none.
QString accessibleNameOf(const QWidget *widget);

// Geometry in the root window's coordinates.
QRect geometryIn(const QWidget *root, const QWidget *widget);

// True when a press at the widget's centre would land on it (or on one of its children), not on
// something covering it.
bool receivesPointerAtCentre(const QWidget *widget);

// Scrolls every enclosing scroll area so that the widget comes into view, as a user would.
void bringIntoView(QWidget *widget);

} // namespace engine::inspector
