/*
 * Wraps content in a scroll area, and takes widgets away in two steps: detached now, destroyed
 * later by the event loop.
 */
#include "engine/ui/layout_helpers.h"

#include <QLayout>
#include <QScrollArea>

namespace engine::ui {

QScrollArea *makeVerticalScroll(QWidget *content, const QString &objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    // The content follows the viewport's width; with the horizontal bar off, a wider minimum width
    // is cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace engine::ui
