#pragma once

#include <QString>

namespace host {

// Where the VPN log goes: KELVANE_VPN_LOG when set, else "/tmp/kelvane_macos_vpn.log".
QString vpnLogPath();

// One line of the host's VPN log: "[" + UTC time (yyyy-MM-ddTHH:mm:ssZ) + "] " + message + "\n"
// appended to the log file, and the message alone to the system log as "[KelvaneVPN] ...".
// Callable from any thread; each line reaches the file whole. Never fails visibly: a line that
// cannot be written to the file is lost, the system-log copy is written first.
// Never pass a secret.
void logVpn(const QString &message);

} // namespace host
