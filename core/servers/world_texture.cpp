#include "core/servers/world_texture.h"

#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

namespace kelvane {

namespace {

struct SharedMap
{
    // Held while decoding, so that a second caller waits for the first decode instead of
    // repeating it; `state` guards the result only briefly, so a look never waits for a decode.
    QMutex decoding;
    QMutex state;
    bool decoded = false;
    GlobeTexture map;
};

SharedMap &sharedMap()
{
    static SharedMap instance;
    return instance;
}

} // namespace

GlobeTexture loadWorldTexture(const QString &path)
{
    QImageReader reader(path);
    QImage image = reader.read(); // the first frame
    if (image.isNull())
        return nullptr;
    return std::make_shared<const QImage>(std::move(image));
}

GlobeTexture sharedWorldTexture()
{
    SharedMap &shared = sharedMap();
    QMutexLocker decoding(&shared.decoding);
    {
        QMutexLocker state(&shared.state);
        if (shared.decoded)
            return shared.map;
    }
    GlobeTexture map = loadWorldTexture();
    QMutexLocker state(&shared.state);
    shared.map = map;
    shared.decoded = true;
    return map;
}

GlobeTexture sharedWorldTextureIfDecoded()
{
    SharedMap &shared = sharedMap();
    QMutexLocker state(&shared.state);
    return shared.map;
}

} // namespace kelvane
