#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>

namespace testsupport {

// Asks `icon` and `reference` the same things, for each of `sizes` at one and two device pixels
// per logical one and in each of `modes`: the size they would draw at and the pixmap they give,
// its pixel ratio and its pixels. The first request they answer differently, described; nothing
// when they agree on all of them.
std::optional<QString> firstDifferentIconRequest(const QIcon &icon, const QIcon &reference,
                                                 const QList<QSize> &sizes,
                                                 const QList<QIcon::Mode> &modes);

} // namespace testsupport
