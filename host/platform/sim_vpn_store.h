#pragma once

#include "host/platform/vpn_manager.h"

#include <QString>
#include <optional>

namespace host::platform {

// The VPN configuration as the simulated system keeps it between runs.
struct SimVpnProfile
{
    std::optional<IKEv2Protocol> protocol;
    QString localizedDescription;
    bool onDemandEnabled = false;
    bool enabled = false;
};

struct SimVpnState
{
    // Bumped by every save, so a process can tell that another one changed the profile.
    quint64 generation = 0;
    std::optional<SimVpnProfile> profile;
    // A tunnel outlives the program that started it, and so does its interface.
    bool tunnelUp = false;
    QString tunnelAddress; // the interface's address while the tunnel is up
    QString lastDisconnectReason;
};

// The file "system-vpn.json" in the configuration directory. Holds the password only as its
// keychain reference, never the password itself.
class SimVpnStore
{
public:
    explicit SimVpnStore(QString configDir = defaultConfigDir());

    // $XDG_CONFIG_HOME/kelvane (or ~/.config/kelvane).
    static QString defaultConfigDir();
    QString filePath() const;

    // Nothing stored yet, or a file that cannot be read (not a regular file, larger than the
    // simulator ever writes, not JSON), gives the empty state.
    SimVpnState read() const;
    // The state held by a file's content, read as above.
    static SimVpnState parse(const QByteArray &content);
    // Replaces the file whole and atomically, readable by the user only.
    bool write(const SimVpnState &state) const;

private:
    QString _dir;
};

} // namespace host::platform
