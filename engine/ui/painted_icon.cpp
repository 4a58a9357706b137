/*
 * An icon engine that holds a list of sizes and a paint callback in place of finished pixmaps. A
 * request goes through choose(), which picks an entry by size and density, then painted(), which
 * draws that entry and keeps it, and then through scaling and the style's effect for the mode.
 * Size queries stop before painted(), so they cost no drawing. The QIcon returned by paintedIcon()
 * owns the engine.
 */
#include "engine/ui/painted_icon.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace engine::ui {
namespace {

class PaintedIconEngine final : public QIconEngine
{
public:
    using Paint = std::function<QPixmap(const PaintedIconSize &)>;

    PaintedIconEngine(QList<PaintedIconSize> sizes, Paint paint)
        : _sizes(std::move(sizes)), _paint(std::move(paint))
    {
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const PaintedIconSize &size : std::as_const(_sizes))
            sizes.append(QSize(size.side, size.side));
        return sizes;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // The call carries no screen density, so entries made for 1.0 are preferred.
        return actualSizeOf(choose(size, 1.0), size);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` in device pixels, for a screen of `scale` device pixels per logical one.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const qsizetype chosen = choose(size, scale);
        const QSize actual = actualSizeOf(chosen, size);
        // No sizes at all, or an empty request, ends here with a null pixmap and without painting.
        if (actual.isEmpty())
            return {};
        QPixmap pixmap = painted(chosen);
        if (pixmap.size() != actual)
            pixmap = pixmap.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The effect is applied to a copy, so the cache keeps normal pixmaps only and other modes
        // are generated on each request.
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // At the painter's density, as QIcon::pixmap() would pick for it.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        // The rectangle is logical while the request is in device pixels: 24 × 24 at ratio 2 asks
        // for 48 × 48 and prefers entries made for 2. drawPixmap() then fits the result to the
        // rectangle.
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    // The copy takes along the pixmaps painted so far; from then on each engine fills its own
    // cache.
    QIconEngine *clone() const override { return new PaintedIconEngine(*this); }

private:
    // The size of pixmap `chosen` (none when -1) fitted into `size`.
    QSize actualSizeOf(qsizetype chosen, const QSize &size) const
    {
        if (chosen < 0)
            return {};
        QSize actual(_sizes[chosen].side, _sizes[chosen].side);
        // Entries only shrink: a side of 64 asked for at 40 × 20 becomes 20 × 20, while a side of
        // 32 asked for at 64 × 64 stays 32.
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    // Among the pixmaps made for `scale` (all of them when none is), the smallest at least as
    // large as `size` by area, else the largest; -1 when there is none.
    qsizetype choose(const QSize &size, qreal scale) const
    {
        const bool anyAtScale = std::any_of(_sizes.begin(), _sizes.end(), [&](const auto &s) {
            return qFuzzyCompare(s.devicePixelRatio, scale);
        });
        const qint64 asked = qint64(size.width()) * size.height();
        qsizetype best = -1;
        qint64 bestArea = 0;
        for (qsizetype i = 0; i < _sizes.size(); ++i) {
            if (anyAtScale && !qFuzzyCompare(_sizes[i].devicePixelRatio, scale))
                continue;
            const qint64 area = qint64(_sizes[i].side) * _sizes[i].side;
            const bool fits = area >= asked, bestFits = best >= 0 && bestArea >= asked;
            // With sides 16, 32 and 64 and 24 × 24 asked (area 576), 16 is taken first, 32
            // replaces it because it fits, and 64 loses as the larger fit. With 100 × 100 asked
            // nothing fits, and each larger entry replaces the last until 64 remains.
            if (best < 0 || (fits && (!bestFits || area < bestArea)) ||
                (!fits && !bestFits && area > bestArea)) {
                best = i;
                bestArea = area;
            }
        }
        return best;
    }

    QPixmap painted(qsizetype index)
    {
        // The lookup inserts a null pixmap on first use, which marks the entry as not painted yet.
        // A callback that returns a null pixmap is therefore asked again next time.
        QPixmap &pixmap = _painted[index];
        if (pixmap.isNull())
            pixmap = _paint(_sizes[index]);
        return pixmap;
    }

    QList<PaintedIconSize> _sizes;
    Paint _paint;
    QHash<qsizetype, QPixmap> _painted;
};

} // namespace

QIcon paintedIcon(QList<PaintedIconSize> sizes,
                  std::function<QPixmap(const PaintedIconSize &)> paint)
{
    return QIcon(new PaintedIconEngine(std::move(sizes), std::move(paint)));
}

} // namespace engine::ui
