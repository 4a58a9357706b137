/*
 * Turns a ping in milliseconds into a colour and a short text.
 */
#include "core/screens/latency.h"

#include "engine/ui/palette.h"

namespace kelvane {

namespace {
constexpr int kSlowAboveMs = 99;
constexpr int kFairAboveMs = 59;
} // namespace

QColor latencyColor(int pingMs)
{
    namespace palette = engine::ui::palette;
    // The higher limit goes first, since a ping of 120 also exceeds the lower one and would come
    // out orange.
    if (pingMs > kSlowAboveMs)
        return palette::kRed;
    if (pingMs > kFairAboveMs)
        return palette::kOrange;
    return palette::kGreen;
}

QString latencyText(int pingMs)
{
    return QString::number(pingMs) + QStringLiteral(" ms");
}

} // namespace kelvane
