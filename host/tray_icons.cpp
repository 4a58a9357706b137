/*
 * Draws the tray and application icons with vector shapes on one shared grid. trayIconKindFor
 * reduces a connection state to a kind, and trayIcon turns that kind into a coloured shield with a
 * mark on top. Both icons pass a paint function to iconFrom, which scales the grid to the wanted
 * size, so the shapes know nothing of pixels.
 */
#include "host/tray_icons.h"

#include "engine/ui/painted_icon.h"
#include "engine/ui/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>
#include <functional>

namespace host {
namespace {

namespace palette = engine::ui::palette;
using engine::platform::DesktopConnectionState;

// Sizes the desktop picks from: panels use 16–24, menus and docks up to 128.
constexpr std::array kIconSizes {16, 22, 24, 32, 48, 64, 128};
// Every shape is drawn on a 64 × 64 grid and scaled.
constexpr qreal kGrid = 64.0;
constexpr qreal kMarkWidth = 6.0;
constexpr qreal kDotRadius = 4.0;
constexpr qreal kCornerRadius = 14.0;

QPainterPath shieldPath()
{
    // Symmetric about x = 32 and kept within 8 to 56 across and 4 to 60 down, which leaves a
    // margin on the grid. A change to one side needs its mirror on the other.
    QPainterPath path;
    path.moveTo(32, 4);
    path.lineTo(56, 12);
    path.lineTo(56, 30);
    path.cubicTo(56, 46, 45, 55, 32, 60);
    path.cubicTo(19, 55, 8, 46, 8, 30);
    path.lineTo(8, 12);
    path.closeSubpath();
    return path;
}

QPen markPen()
{
    QPen pen(palette::kWhite, kMarkWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void paintMark(QPainter &p, TrayIconKind kind)
{
    // Goes on top of the shield in grid units. Each case sets the pen it needs, because the
    // callers leave the painter with no pen.
    switch (kind) {
    case TrayIconKind::Protected: // a tick
        p.setPen(markPen());
        p.drawPolyline(QPolygonF({QPointF(21, 32), QPointF(29, 40), QPointF(44, 24)}));
        break;
    case TrayIconKind::Connecting: // three dots: under way
        p.setPen(Qt::NoPen);
        p.setBrush(palette::kWhite);
        // Centres 11 apart with a radius of 4 leave gaps of 3 units between the dots.
        for (const qreal x : {21.0, 32.0, 43.0})
            p.drawEllipse(QPointF(x, 32), kDotRadius, kDotRadius);
        break;
    case TrayIconKind::NotProtected: // an exclamation mark
        p.setPen(markPen());
        p.drawLine(QPointF(32, 20), QPointF(32, 34));
        // With the round cap of markPen a point comes out as a disc 6 units wide, the dot of the
        // mark.
        p.drawPoint(QPointF(32, 44));
        break;
    }
}

QColor colourOf(TrayIconKind kind)
{
    switch (kind) {
    case TrayIconKind::Protected:
        return palette::kGreen;
    case TrayIconKind::Connecting:
        return palette::kAmber;
    case TrayIconKind::NotProtected:
        break;
    }
    return palette::kRed;
}

// One of the symbols at the sizes the desktop picks from, each painted when first asked for.
QIcon iconFrom(std::function<void(QPainter &)> paint)
{
    QList<engine::ui::PaintedIconSize> sizes;
    for (const int side : kIconSizes)
        sizes.append({side, 1.0});
    // The paint function moves into the closure because it runs after this function has returned;
    // what it captures must therefore be held by value.
    return engine::ui::paintedIcon(sizes, [paint = std::move(paint)](const auto &size) {
        QPixmap pixmap(size.side, size.side);
        // A new pixmap has undefined content, so it is cleared before drawing.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // At side 16 the factor is 0.25, so the 6-unit mark becomes 1.5 pixels wide.
        p.scale(size.side / kGrid, size.side / kGrid);
        paint(p);
        // Painting must end before the pixmap is handed out, as the painter would otherwise still
        // be active on it.
        p.end();
        return pixmap;
    });
}

} // namespace

TrayIconKind trayIconKindFor(DesktopConnectionState state)
{
    switch (state) {
    case DesktopConnectionState::Connected:
        return TrayIconKind::Protected;
    case DesktopConnectionState::Connecting:
    case DesktopConnectionState::Disconnecting:
        return TrayIconKind::Connecting;
    // KillSwitch counts as not protected here, although the tray menu treats it like Connected.
    case DesktopConnectionState::Disconnected:
    case DesktopConnectionState::KillSwitch:
        break;
    }
    return TrayIconKind::NotProtected;
}

QIcon trayIcon(TrayIconKind kind)
{
    return iconFrom([kind](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colourOf(kind));
        p.drawPath(shieldPath());
        paintMark(p, kind);
    });
}

QIcon applicationIcon()
{
    return iconFrom([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette::kBackground);
        p.drawRoundedRect(QRectF(0, 0, kGrid, kGrid), kCornerRadius, kCornerRadius);
        p.setBrush(palette::kAccent);
        p.drawPath(shieldPath());
        paintMark(p, TrayIconKind::Protected);
    });
}

} // namespace host
