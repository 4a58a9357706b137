#include "core/servers/world_texture.h"

#include <QImageReader>

namespace kelvane {

GlobeTexture loadWorldTexture(const QString &path)
{
    QImageReader reader(path);
    QImage image = reader.read(); // the first frame
    if (image.isNull())
        return nullptr;
    return std::make_shared<const QImage>(std::move(image));
}

} // namespace kelvane
