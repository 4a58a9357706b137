#include "engine/ui/font_warmup.h"

#include "engine/ui/text.h"

#include <QByteArray>
#include <QFontDatabase>
#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace engine::ui {

namespace {

// A face of the first screen: its family and weight (any weight when there is none).
struct Face
{
    QByteArray family;
    std::optional<int> weight;
};

// Whether the installed font `font` is an upright, normal-width `face`. A variable font, whose
// weight or width is a range, covers every weight or width.
bool isFace(FcPattern *font, const Face &face)
{
    const auto integer = [&](const char *property, int expected) {
        int value = 0;
        return FcPatternGetInteger(font, property, 0, &value) != FcResultMatch || value == expected;
    };
    if (!integer(FC_SLANT, FC_SLANT_ROMAN) || !integer(FC_WIDTH, FC_WIDTH_NORMAL) ||
        (face.weight && !integer(FC_WEIGHT, *face.weight)))
        return false;
    FcChar8 *family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (family && face.family == reinterpret_cast<const char *>(family))
            return true;
    }
    return false;
}

// Asks the kernel to start reading `file`.
void prefetchFile(const FcChar8 *file)
{
    const int fd = ::open(reinterpret_cast<const char *>(file), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
        ::close(fd);
    }
}

// Asks for the files of the first screen's faces. The emoji face is a large file (about 10 MB)
// of which the first screen draws one glyph; reading it whole in the background is still the
// cheaper way after a cold boot: the kernel reads far ahead of the first page the face's loader
// touches, so otherwise the home screen waits on most of the file anyway, on the main thread.
// The files are picked from fontconfig's list of the installed fonts by family, weight and
// style, not matched one by one: a match applies every substitution rule and scores every
// installed font, which cost more than everything else here once the files are cached.
void prefetchFirstScreenFaces()
{
    const QByteArray text = kTextFontFamily.toUtf8();
    const Face faces[] = {{text, FC_WEIGHT_REGULAR},
                          {text, FC_WEIGHT_BOLD},
                          {kEmojiFontFamily.toUtf8(), std::nullopt}};
    const FcFontSet *fonts = FcConfigGetFonts(nullptr, FcSetSystem);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern *font = fonts->fonts[i];
        FcChar8 *file = nullptr;
        if (std::any_of(std::begin(faces), std::end(faces),
                        [&](const Face &face) { return isFace(font, face); }) &&
            FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file)
            prefetchFile(file);
    }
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
