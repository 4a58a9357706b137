#pragma once

#include <QString>

namespace engine {
class PluginRegistrar;
}

namespace host {

// The URL opener plug-in: a method channel on which core asks the desktop to open links.
//   "launch"    {"url": text} -> bool, true when the desktop took the URL
//   "canLaunch" {"url": text} -> bool, whether the URL is valid with a scheme we open
// Arguments without a text "url" get the error "ARGS_ERR".
void registerUrlOpenerPlugin(engine::PluginRegistrar *registrar);

// The schemes handed to the desktop: web pages, mail and chat links.
bool isOpenableUrl(const QString &url);

} // namespace host
