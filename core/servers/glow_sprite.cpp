/*
 * Draws an antialiased disc into a transparent image and softens it with a Gaussian, split into
 * two one-dimensional integer passes that go through a second image of the same size. Finished
 * images sit in one map behind a mutex, so a repeated request returns the stored image. Sizes
 * arrive in logical units and are scaled to device pixels before drawing.
 */
#include "core/servers/glow_sprite.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace kelvane {

namespace {

// A Gaussian is negligible beyond three sigmas.
constexpr double kKernelSigmas = 3.0;
constexpr int kWeightBits = 16;

// Normalises over the truncated range, so the weights add up to 1 << 16 give or take rounding.
// With sigma 1 and halfWidth 3 the sum is about 2.506 and the centre weight 26152. Sigma must not
// be zero, as the exponent divides by it.
std::vector<int> gaussianKernel(double sigma, int halfWidth)
{
    std::vector<double> weights(2 * halfWidth + 1);
    double sum = 0.0;
    for (int i = -halfWidth; i <= halfWidth; ++i) {
        weights[i + halfWidth] = std::exp(-(i * i) / (2.0 * sigma * sigma));
        sum += weights[i + halfWidth];
    }
    std::vector<int> fixed(weights.size());
    for (size_t i = 0; i < weights.size(); ++i)
        fixed[i] = int(std::lround(weights[i] / sum * (1 << kWeightBits)));
    return fixed;
}

// One pass of the separable blur, along rows or along columns, computed
// on premultiplied channels so that no colour bleeds in from transparent pixels.
void blurPass(const QImage &from, QImage &to, const std::vector<int> &kernel, bool alongRows)
{
    const int halfWidth = int(kernel.size() / 2);
    const int w = from.width(), h = from.height();
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<QRgb *>(to.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int64_t channels[4] = {0, 0, 0, 0};
            for (int k = -halfWidth; k <= halfWidth; ++k) {
                const int sx = alongRows ? x + k : x;
                const int sy = alongRows ? y : y + k;
                // Pixels outside the image count as transparent; the weights are not rescaled.
                if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                    continue;
                const QRgb p = reinterpret_cast<const QRgb *>(from.constScanLine(sy))[sx];
                const int weight = kernel[k + halfWidth];
                channels[0] += int64_t(qAlpha(p)) * weight;
                channels[1] += int64_t(qRed(p)) * weight;
                channels[2] += int64_t(qGreen(p)) * weight;
                channels[3] += int64_t(qBlue(p)) * weight;
            }
            // Adds half a unit to round to nearest; the cap is needed because rounded weights can
            // total slightly more than 1 << 16.
            const auto channel = [](int64_t v) {
                return int(std::min<int64_t>(255, (v + (1 << (kWeightBits - 1))) >> kWeightBits));
            };
            const int a = channel(channels[0]);
            // Rounding must not leave a colour channel above alpha in premultiplied form.
            out[x] = qRgba(std::min(a, channel(channels[1])), std::min(a, channel(channels[2])),
                           std::min(a, channel(channels[3])), a);
        }
    }
}

} // namespace

QImage GlowSprite::render(QColor colour, double radius, double sigma, qreal devicePixelRatio)
{
    const double deviceRadius = radius * devicePixelRatio;
    const double deviceSigma = sigma * devicePixelRatio;
    const int halfWidth = int(std::ceil(kKernelSigmas * deviceSigma));
    // Leaves room for the blur's full reach plus one pixel per side: radius 4, sigma 2 at ratio
    // 1.5 gives 2 * (6 + 9 + 1) = 32.
    const int side = 2 * (int(std::ceil(deviceRadius)) + halfWidth + 1);

    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(side / 2.0, side / 2.0), deviceRadius, deviceRadius);
    }
    if (halfWidth > 0) {
        const std::vector<int> kernel = gaussianKernel(deviceSigma, halfWidth);
        QImage pass(side, side, QImage::Format_ARGB32_Premultiplied);
        blurPass(shape, pass, kernel, true);
        blurPass(pass, shape, kernel, false);
    }
    // Set only now, since a painter on an image with a ratio would scale the device sizes again.
    shape.setDevicePixelRatio(devicePixelRatio);
    return shape;
}

QImage GlowSprite::get(QColor colour, double radius, double sigma, qreal devicePixelRatio)
{
    using Key = std::tuple<QRgb, double, double, qreal>;
    static QMutex mutex;
    static std::map<Key, QImage> cache;

    const Key key {colour.rgba(), radius, sigma, devicePixelRatio};
    // Held while rendering too, so concurrent callers never render the same key twice.
    QMutexLocker lock(&mutex);
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, render(colour, radius, sigma, devicePixelRatio)).first;
    return found->second;
}

} // namespace kelvane
