#include "core/servers/globe_label.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <map>
#include <tuple>

namespace kelvane {

namespace {

constexpr double kStrongLabelSize = 12.5;
constexpr double kLabelSize = 11.0;
constexpr int kDefaultDpi = 96;
// Labels are the catalog's country names; the bound only guards against a changing list.
constexpr size_t kMaxCachedLabels = 64;

using Key = std::tuple<QString, bool, int>;

GlobeLabelText layOut(const QString &text, bool strong, const QPaintDevice *device, int dpi)
{
    GlobeLabelText label;
    label.height = strong ? kStrongLabelSize : kLabelSize;
    label.font.setPointSizeF(label.height * 72.0 / dpi);
    label.font.setWeight(strong ? QFont::Bold : QFont::DemiBold);
    const QFontMetricsF metrics(label.font, device);
    label.width = metrics.horizontalAdvance(text);
    // Ascent and descent shrink together to fit the one-size-high line; the static text puts
    // its baseline one ascent below where it is drawn.
    const double glyphHeight = metrics.ascent() + metrics.descent();
    const double baseline =
        glyphHeight > 0 ? label.height * metrics.ascent() / glyphHeight : label.height;
    label.baselineTop = baseline - metrics.ascent();
    label.text = QStaticText(text);
    label.text.setTextFormat(Qt::PlainText);
    label.text.setPerformanceHint(QStaticText::AggressiveCaching);
    label.text.prepare(QTransform(), label.font);
    return label;
}

} // namespace

const GlobeLabelText &GlobeLabelText::get(const QString &text, bool strong,
                                          const QPaintDevice *device)
{
    // Fonts must not outlive the application object: the cache empties when it goes away.
    static QMutex mutex;
    static std::map<Key, GlobeLabelText> cache;
    static const bool cleanUpRegistered = [] {
        qAddPostRoutine([] {
            QMutexLocker lock(&mutex);
            cache.clear();
        });
        return true;
    }();
    Q_UNUSED(cleanUpRegistered);

    const int dpi = device ? device->logicalDpiY() : kDefaultDpi;
    Key key {text, strong, dpi};
    QMutexLocker lock(&mutex);
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() >= kMaxCachedLabels)
            cache.clear();
        found = cache.emplace(std::move(key), layOut(text, strong, device, dpi)).first;
    }
    // Entries stay put until the cache is cleared, which happens only in this function (under
    // the same lock, on a later call) or when the application ends.
    return found->second;
}

} // namespace kelvane
