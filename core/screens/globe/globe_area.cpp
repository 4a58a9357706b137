#include "core/screens/globe/globe_area.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelvane {

GlobeArea::GlobeArea(Gestures gestures, QWidget *parent)
    : QWidget(parent), _gestures(std::move(gestures))
{
    setObjectName(QStringLiteral("globeArea"));
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void GlobeArea::setPainter(GlobePainter painter)
{
    bool repaint = !_painter || painter.shouldRepaint(*_painter);
    // A slow turn moves no point by a whole pixel in most display frames: the frame waits until
    // the turn since the last one asked for does. (The painter is still the latest, so a frame
    // drawn for any other reason shows the exact angle.)
    if (repaint && _requested && _requested->size == size() && painter.onlyTurnedFrom(*_painter) &&
        GlobePainter::turnReach(_requested->rotation, painter.rotation(), QSizeF(size()),
                                devicePixelRatioF()) < 1.0)
        repaint = false;
    _painter = std::move(painter);
    // An opaque painter covers the whole area: nothing below needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent, _painter->isOpaque());
    if (repaint) {
        _requested = Requested {size(), _painter->rotation()};
        requestFrame();
    }
}

std::optional<double> GlobeArea::turnBeforeNextFrame() const
{
    if (!_painter || !_requested || _requested->size != size() ||
        !std::isfinite(_painter->rotation()))
        return std::nullopt;
    const double pixel = GlobePainter::turnForReach(1.0, QSizeF(size()), devicePixelRatioF());
    if (!std::isfinite(pixel))
        return std::nullopt;
    return std::max(0.0, pixel - std::abs(_painter->rotation() - _requested->rotation));
}

void GlobeArea::clearPainter()
{
    _painter.reset();
    _painted.reset();
    _requested.reset();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    requestFrame();
}

void GlobeArea::requestFrame()
{
    ++_frameRequests;
    if (_painter && _painted && _painted->size == size() &&
        _painted->background == _painter->background()) {
        // What the last frame changed and what the next one may change.
        update(_painted->changing.united(_painter->changingArea(QSizeF(size()), this)));
        return;
    }
    update();
}

void GlobeArea::paintEvent(QPaintEvent *)
{
    if (!_painter) {
        _painted.reset();
        return;
    }
    // The globe painter sets the render hints each of its layers needs.
    QPainter p(this);
    _painter->paint(p, QSizeF(size()));
    _painted =
        Painted {size(), _painter->background(), _painter->changingArea(QSizeF(size()), this)};
}

void GlobeArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || _pressed) {
        event->ignore();
        return;
    }
    _pressed = true;
    _dragging = false;
    _pressPosition = _lastPosition = event->position();
    if (_gestures.onPanDown)
        _gestures.onPanDown();
}

void GlobeArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    const QPointF position = event->position();
    if (!_dragging) {
        if (QLineF(_pressPosition, position).length() <= kDragSlop)
            return;
        _dragging = true;
        setCursor(Qt::ClosedHandCursor);
        if (_gestures.onPanStart)
            _gestures.onPanStart();
    }
    // The first update carries the movement since the press, so the globe follows the pointer.
    const QPointF delta = position - _lastPosition;
    _lastPosition = position;
    if (_gestures.onPanUpdate)
        _gestures.onPanUpdate(delta);
}

void GlobeArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed || event->button() != Qt::LeftButton)
        return;
    _pressed = false;
    if (_dragging) {
        _dragging = false;
        setCursor(Qt::OpenHandCursor);
        if (_gestures.onPanEnd)
            _gestures.onPanEnd();
        return;
    }
    if (_gestures.onTap)
        _gestures.onTap(event->position(), QSizeF(size()));
}

} // namespace kelvane
