#pragma once

#include "core/servers/globe_painter.h"

namespace kelvane {

// The world map embedded in core by the build (1024×512, equirectangular).
inline constexpr char kWorldTextureResource[] = ":/assets/earth_texture.jpg";

// Reads and decodes the embedded map; null when it cannot be read or decoded, in which case the
// globe keeps its plain ocean colour.
GlobeTexture loadWorldTexture(const QString &path = QString::fromLatin1(kWorldTextureResource));

// The embedded map, decoded on the first call and shared by every later one for the life of the
// process (about 2 MB), so that opening the globe again neither decodes nor allocates it again.
// Safe to call from any thread; concurrent first calls decode once.
GlobeTexture sharedWorldTexture();

// The shared map if it has been decoded already; null otherwise. Never decodes.
GlobeTexture sharedWorldTextureIfDecoded();

} // namespace kelvane
