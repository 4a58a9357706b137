#include "core/screens/globe/globe_texture_loading.h"

#include "core/servers/world_texture.h"

#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace kelvane {
namespace {

WorldTextureLoader &loaderForTesting()
{
    static WorldTextureLoader loader;
    return loader;
}

} // namespace

QFuture<GlobeTexture> loadWorldTextureInBackground()
{
    WorldTextureLoader load = loaderForTesting();
    if (!load) {
        // Decoded once per process: later openings get the same map at once.
        if (GlobeTexture decoded = sharedWorldTextureIfDecoded())
            return QtFuture::makeReadyFuture(std::move(decoded));
        load = []() {
            return sharedWorldTexture();
        };
    }
    // Shared, because the pool takes a copyable function and a promise only moves.
    auto promise = std::make_shared<QPromise<GlobeTexture>>();
    QFuture<GlobeTexture> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, load = std::move(load)]() {
        promise->addResult(load());
        promise->finish();
    });
    return future;
}

void setWorldTextureLoaderForTesting(WorldTextureLoader loader)
{
    loaderForTesting() = std::move(loader);
}

} // namespace kelvane
