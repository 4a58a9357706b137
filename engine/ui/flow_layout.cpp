/*
 * Places items in rows, starting a new row when the next item does not fit. A single pass,
 * doLayout, does both jobs: heightForWidth runs it only to measure, and setGeometry runs it again
 * to place the items, so the promised height and the actual rows agree. The layout owns its items
 * until takeAt hands one to the caller.
 */
#include "engine/ui/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace engine::ui {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _horizontalSpacing(horizontalSpacing), _verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt(0) gives null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // value() yields null past either end, which is how code walking a QLayout finds the last
    // item.
    return _items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything: what the layout would like before it knows its width.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    if (visible > 1)
        width += (visible - 1) * _horizontalSpacing;
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    bool rowEmpty = true;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        size.setWidth(std::min(size.width(), std::max(area.width(), 0)));
        // The first item of a row never wraps, so an over-wide one cannot leave an empty row above
        // it. right() is the last pixel inside, hence the + 1. With width 100, spacing 8 and items
        // 40 wide, the second ends at 88 and stays, while the third would end at 136 and wraps.
        if (!rowEmpty && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + _verticalSpacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + _horizontalSpacing;
        rowHeight = std::max(rowHeight, size.height());
        rowEmpty = false;
    }
    const QMargins m = contentsMargins();
    // y already includes the top margin, so only the bottom one is added.
    return y + rowHeight - rect.y() + m.bottom();
}

} // namespace engine::ui
