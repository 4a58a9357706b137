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

void warmFontconfig()
{
    if (!FcInit())
        return;
    const QByteArray text = kTextFontFamily.toUtf8();
    for (const Face &face : {Face {text, FC_WEIGHT_REGULAR}, Face {text, FC_WEIGHT_BOLD}})
        prefetch(face);
    // The emoji face is a large file (about 10 MB) of which the first screen draws one glyph.
    // Reading it whole in the background is still the cheaper way after a cold boot: the kernel
    // reads far ahead of the first page the face's loader touches, so otherwise the home screen
    // waits on most of the file anyway, on the main thread. Once it is cached this costs nothing.
    prefetch(Face {kEmojiFontFamily.toUtf8(), FC_WEIGHT_REGULAR});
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
        warmFontconfig();
        // Qt's own list of the fonts needs the application's platform integration.
        {
            std::unique_lock lock(_mutex);
            _changed.wait(lock, [this]() { return _applicationReady || _finishing; });
            if (!_applicationReady)
                return;
        }
        QFontDatabase::families();
    }

    std::mutex _mutex;
    std::mutex _joinMutex;
    std::condition_variable _changed;
    bool _started = false;
    bool _applicationReady = false;
    bool _finishing = false;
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
    warmup().finish();
}

} // namespace engine::ui
