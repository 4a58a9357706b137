#pragma once

#include "engine/platform/desktop_status.h"

#include <QIcon>

// The program's own symbols, painted rather than loaded so they need no image plug-in: a shield
// whose colour and mark tell the tunnel's state, and the application icon (the same shield as
// host/data/kelvane.svg, which the desktop entry uses).
namespace host {

enum class TrayIconKind { Protected, Connecting, NotProtected };

TrayIconKind trayIconKindFor(engine::platform::DesktopConnectionState state);
QIcon trayIcon(TrayIconKind kind);
QIcon applicationIcon();

} // namespace host
