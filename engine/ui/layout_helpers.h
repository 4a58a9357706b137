#pragma once

#include <QScrollArea>
#include <QString>

namespace engine::ui {

// A frameless area that scrolls `content` vertically only, the content as wide as the area.
QScrollArea *makeVerticalScroll(QWidget *content, const QString &objectName);

// Takes `widget` off the screen at once (out of its layout and parent) and deletes it after the
// current event: a page or row may be replaced from inside its own button's click.
void retireWidget(QWidget *widget);

} // namespace engine::ui
