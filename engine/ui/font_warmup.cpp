#include "engine/ui/font_warmup.h"

#include "engine/ui/text.h"

#include <QByteArray>
#include <QFontDatabase>
#include <condition_variable>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace engine::ui {

namespace {

// A face of the first screen: the text's, regular and bold, and the emoji face of the server's
// flag.
struct Face
{
    QByteArray family;
    int weight;
};

// Asks the kernel to start reading the file of the face fontconfig picks for `face`.
void prefetch(const Face &face)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8 *>(face.family.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, face.weight);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            const int fd = ::open(reinterpret_cast<const char *>(file), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
                ::close(fd);
            }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
}

// Asks for the files of the first screen's faces. The emoji face is a large file (about 10 MB)
// of which the first screen draws one glyph; reading it whole in the background is still the
// cheaper way after a cold boot: the kernel reads far ahead of the first page the face's loader
// touches, so otherwise the home screen waits on most of the file anyway, on the main thread.
// Once the files are cached this costs a few fontconfig matches and nothing else.
void prefetchFirstScreenFaces()
{
    const QByteArray text = kTextFontFamily.toUtf8();
    for (const Face &face : {Face {text, FC_WEIGHT_REGULAR}, Face {text, FC_WEIGHT_BOLD},
                             Face {kEmojiFontFamily.toUtf8(), FC_WEIGHT_REGULAR}})
        prefetch(face);
}

class Warmup
{
public:
    ~Warmup() { finish(); }

    void start()
    {
        const std::lock_guard lock(_mutex);
        if (!_started) {
            _started = true;
            _thread = std::thread([this]() { run(); });
        }
    }

    void applicationReady()
    {
        {
            const std::lock_guard lock(_mutex);
            _applicationReady = true;
        }
        _changed.notify_all();
    }

    // Until Qt's list of the fonts is made; the thread may still be reading files ahead.
    void waitForFontList()
    {
        std::unique_lock lock(_mutex);
        if (!_started)
            return;
        if (!_applicationReady) {
            // No list without the application object: nothing to wait for but the end.
            lock.unlock();
            finish();
            return;
        }
        _changed.wait(lock, [this]() { return _listed; });
    }

    void finish()
    {
        {
            const std::lock_guard lock(_mutex);
            _finishing = true;
        }
        _changed.notify_all();
        const std::lock_guard lock(_joinMutex);
        if (_thread.joinable())
            _thread.join();
    }

private:
    void run()
    {
        const bool configured = FcInit();
        // The main thread's first text waits for Qt's list of the fonts, which needs the
        // application's platform integration: the files are asked for while the application
        // object is still being made, or else once the list is done.
        bool prefetched = false;
        std::unique_lock lock(_mutex);
        if (configured && !_applicationReady && !_finishing) {
            lock.unlock();
            prefetchFirstScreenFaces();
            prefetched = true;
            lock.lock();
        }
        _changed.wait(lock, [this]() { return _applicationReady || _finishing; });
        const bool list = _applicationReady && !_finishing;
        lock.unlock();
        if (list)
            QFontDatabase::families();
        lock.lock();
        _listed = true;
        const bool more = configured && !prefetched && !_finishing;
        lock.unlock();
        _changed.notify_all();
        if (more)
            prefetchFirstScreenFaces();
    }

    std::mutex _mutex;
    std::mutex _joinMutex;
    std::condition_variable _changed;
    bool _started = false;
    bool _applicationReady = false;
    bool _finishing = false;
    bool _listed = false;
    std::thread _thread;
};

Warmup &warmup()
{
    static Warmup instance;
    return instance;
}

} // namespace

void startFontWarmup()
{
    warmup().start();
}

FontWarmupApplication::FontWarmupApplication()
{
    warmup().applicationReady();
}

FontWarmupApplication::~FontWarmupApplication()
{
    warmup().finish();
}

void finishFontWarmup()
{
    warmup().waitForFontList();
}

} // namespace engine::ui
