#pragma once

#include "core/servers/globe_painter.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

namespace kelvane {

// The globe's drawing surface. It paints the painter built from the page's latest state, drawing
// a new frame only when that painter says it differs from the current one, and turns pointer
// input anywhere in the area (not only on the disc) into pan and tap gestures.
class GlobeArea : public QWidget
{
    Q_OBJECT
public:
    // Movement (logical pixels) after which a press becomes a drag instead of a tap.
    static constexpr double kDragSlop = 3.0;

    struct Gestures
    {
        std::function<void()> onPanDown; // pointer down, before it is known to be a drag or a tap
        std::function<void()> onPanStart;
        std::function<void(QPointF delta)> onPanUpdate;
        std::function<void()> onPanEnd;
        std::function<void(QPointF position, QSizeF size)> onTap;
    };

    explicit GlobeArea(Gestures gestures, QWidget *parent = nullptr);

    // Takes the painter of the latest state; asks for a frame only when it draws something new,
    // and for a turn only once some point has moved by a device pixel.
    void setPainter(GlobePainter painter);
    // Lets go of the painter and with it of the world map.
    void clearPainter();
    const GlobePainter *painter() const { return _painter ? &*_painter : nullptr; }
    // How much further the latest painter may turn before setPainter asks for a frame: what is
    // left of a device pixel's turn since the last frame asked for. Nothing when no frame at this
    // size has been asked for yet or the area has no room.
    std::optional<double> turnBeforeNextFrame() const;
    // How many frames were asked for since the area was made.
    int frameRequests() const { return _frameRequests; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void requestFrame();

    // What the last frame was painted with: while the size and the page's colour stay, a new
    // frame repaints only what changes.
    struct Painted
    {
        QSize size;
        std::optional<QColor> background;
        QRect changing;
    };

    // The size and angle of the latest painter a frame was asked for.
    struct Requested
    {
        QSize size;
        double rotation = 0;
    };

    Gestures _gestures;
    std::optional<GlobePainter> _painter;
    std::optional<Painted> _painted;
    std::optional<Requested> _requested;
    int _frameRequests = 0;
    bool _pressed = false;
    bool _dragging = false;
    QPointF _pressPosition;
    QPointF _lastPosition;
};

} // namespace kelvane
