#pragma once

#include "core/servers/globe_painter.h"

namespace kelvane {

// The world map embedded in core by the build (1024×512, equirectangular).
inline constexpr char kWorldTextureResource[] = ":/assets/earth_texture.jpg";

// Reads and decodes the embedded map; null when it cannot be read or decoded, in which case the
// globe keeps its plain ocean colour.
GlobeTexture loadWorldTexture(const QString &path = QString::fromLatin1(kWorldTextureResource));

} // namespace kelvane
