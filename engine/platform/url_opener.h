#pragma once

#include <QCoroTask>
#include <QString>

// core's client of the host's URL opener plug-in.
namespace engine::platform {

// Asks the desktop to open `url` (browser, mail or chat handler). True when it was handed over.
// Raises PlatformException on an error reply and MissingPluginException when no host serves the
// opener.
QCoro::Task<bool> openUrl(QString url);

// Whether `url` is valid and has a scheme the desktop can open. Raises like openUrl.
QCoro::Task<bool> canOpenUrl(QString url);

} // namespace engine::platform
