#pragma once

#include "host/platform/vpn_manager.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <set>

namespace host::platform {

// How the simulated system behaves: its timings (app time, so tests can speed them up through
// the engine's time facility) and the failures it injects. Defaults are the typical figures of
// the real facility, with no failure.
struct SimVpnScenario
{
    using Millis = std::chrono::milliseconds;

    struct Timings
    {
        Millis completion {20}; // a load or save until its completion
        Millis firstSaveStatus {50}; // first save: invalid -> disconnected
        Millis start {50}; // start accepted -> connecting
        Millis connect {1500}; // connecting -> connected
        Millis authFailure {600}; // connecting -> disconnecting on a rejected password
        Millis resolutionFailure {
            300}; // connecting -> disconnecting when the name does not resolve
        Millis unreachable {30000}; // connecting (retransmitting) -> disconnecting
        Millis stop {50}; // stop asked -> disconnecting
        Millis disconnecting {100}; // disconnecting -> disconnected
        Millis reasserting {2000}; // reasserting -> connected (or -> disconnecting)
    };

    // A preferences failure, on every call or only on the listed calls (1 = the first of the
    // process).
    struct CallFailure
    {
        VpnErrorCode code = VpnErrorCode::ConfigurationReadWriteFailed;
        std::set<int> calls; // empty: every call
        bool hits(int call) const { return calls.empty() || calls.contains(call); }
    };

    struct Credentials
    {
        QString username;
        QString password;
    };

    Timings timings;

    std::optional<CallFailure> loadError;
    std::optional<CallFailure> saveError; // saveDenied and saveStale are shorthands of this
    bool profileDisabled = false; // the stored profile reads disabled whatever was saved
    std::optional<VpnErrorCode> startError;

    bool addressResolutionFailure = false;
    bool serverUnreachable = false;
    bool authFailure = false;
    QList<Credentials> validCredentials; // empty: any password is accepted
    std::optional<Millis> dropAfter; // a running tunnel drops after this long
    std::optional<Millis> reassertAfter; // a running tunnel starts reasserting after this long
    bool reassertRecovers = true;

    bool needsReloadAfterFirstSave = true;
    bool spuriousDisconnectedAfterFirstSave = false;
    bool dropStartWhileDisconnecting = true;
    QString lastDisconnectReason; // the sticky reason the system starts with
    // The address the gateway assigns; the tunnel interface carries it while the tunnel is up.
    QString tunnelAddress = QStringLiteral("10.10.0.2");

    // Reads the JSON scenario; a missing key keeps its default. Throws std::runtime_error with a
    // readable message on malformed input.
    static SimVpnScenario fromJson(const QByteArray &json);
    // The scenario file named by KELVANE_SIMVPN_SCENARIO, or the defaults when unset. A file that
    // cannot be read or parsed is reported on stderr and the defaults are used.
    static SimVpnScenario fromEnvironment();
};

} // namespace host::platform
