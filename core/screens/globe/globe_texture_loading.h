#pragma once

#include "core/servers/globe_painter.h"

#include <QFuture>
#include <functional>

namespace kelvane {

// The world map for a globe page: decoded on a worker thread the first time, so that opening the
// globe never waits for it, and shared by every later opening (the future is then ready at once).
// The result is null when the map cannot be read or decoded.
QFuture<GlobeTexture> loadWorldTextureInBackground();

// What the worker runs instead of reading the embedded map (tests hold it back or make it fail);
// an empty function restores the embedded map.
using WorldTextureLoader = std::function<GlobeTexture()>;
void setWorldTextureLoaderForTesting(WorldTextureLoader loader);

} // namespace kelvane
