/*
 * Puts the same requests to two icons and stops at the first answer that differs. The loops run by
 * size, then ratio, then mode, so the returned text names the earliest mismatch in that order, and
 * an empty size or mode list gives std::nullopt without comparing anything.
 */
#include "tests/support/icon_requests.h"

#include <QImage>
#include <QPixmap>

namespace testsupport {

std::optional<QString> firstDifferentIconRequest(const QIcon &icon, const QIcon &reference,
                                                 const QList<QSize> &sizes,
                                                 const QList<QIcon::Mode> &modes)
{
    for (const QSize &size : sizes) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const QIcon::Mode mode : modes) {
                const QString request = QStringLiteral("%1x%2 at %3x, mode %4")
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(ratio)
                                            .arg(int(mode));
                if (icon.actualSize(size, mode) != reference.actualSize(size, mode))
                    return request + QStringLiteral(": actual size");
                const QPixmap drawn = icon.pixmap(size, ratio, mode);
                const QPixmap expected = reference.pixmap(size, ratio, mode);
                // Checked apart from the pixels, because comparing two QImages does not look at
                // their device pixel ratio.
                if (drawn.devicePixelRatio() != expected.devicePixelRatio())
                    return request + QStringLiteral(": pixel ratio");
                if (drawn.toImage() != expected.toImage())
                    return request + QStringLiteral(": pixels");
            }
        }
    }
    return std::nullopt;
}

} // namespace testsupport
