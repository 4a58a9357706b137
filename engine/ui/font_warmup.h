#pragma once

namespace engine::ui {

// The first text a program lays out makes fontconfig read its configuration and caches, the
// first use of a face reads its file, and Qt then lists every installed font: a good part of a
// start, and more of a start after logging in, when none of it is in the page cache. The
// warm-up does that work on a thread of its own while the toolkit and core load on the main
// thread:
//   startFontWarmup()      first thing in main: fontconfig, then the first screen's font files
//                          while the application object is made
//   FontWarmupApplication  right after the application object: Qt's list of the fonts, which
//                          needs it; its end waits for the warm-up, so the thread never
//                          outlives the application object
//   finishFontWarmup()     waits until that list is made (before the first text is laid out, so
//                          nothing is done twice); the thread may still be asking for files.
// Every call is safe in any order and more than once.
void startFontWarmup();
void finishFontWarmup();

class FontWarmupApplication
{
public:
    FontWarmupApplication();
    ~FontWarmupApplication();
    FontWarmupApplication(const FontWarmupApplication &) = delete;
    FontWarmupApplication &operator=(const FontWarmupApplication &) = delete;
};

} // namespace engine::ui
