#pragma once

#include "engine/time.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace host {

// What the watch reads and sends; the tests give their own.
class TunnelProbe
{
public:
    virtual ~TunnelProbe() = default;
    // Bytes received on the tunnel's own interface; nothing when the tunnel has no interface of
    // its own (its address sits on a shared link, whose counter proves nothing).
    virtual std::optional<quint64> receivedBytes() = 0;
    // Sends one small datagram through the tunnel to the probe target.
    virtual void send() = 0;
    // Whether an answer or a refusal to a probe came back since the last look.
    virtual bool answered() = 0;
};

// The probe of this machine: the receive counter of the interface that holds `address`
// (/sys/class/net/IF/statistics/rx_bytes) and a DNS datagram from `address` to `target`, port
// 53, whose answer or ICMP refusal both prove the tunnel carries traffic both ways.
std::unique_ptr<TunnelProbe> systemTunnelProbe(const QString &address, const QString &target);

// Watches a real tunnel for life, since neither NetworkManager nor charon report a dead
// gateway in time: whatever arrives through the tunnel proves it alive; after a quiet spell
// the watch probes through it each tick, and when nothing at all came back for the dead limit
// it reports the tunnel dead, once. An idle but healthy tunnel answers the probes.
class TunnelWatch
{
public:
    static constexpr engine::time::Millis kTick {2000};
    // Quiet this long: probes go out.
    static constexpr int kQuietTicksBeforeProbe = 3;
    // Quiet this long: dead (with the host's reaction, well within 30 s of the gateway's end).
    static constexpr int kQuietTicksDead = 10;

    TunnelWatch(std::unique_ptr<TunnelProbe> probe, std::function<void()> onDead);

    void start();
    void stop();
    bool isRunning() const { return _timer.isActive(); }

private:
    void tick();

    std::unique_ptr<TunnelProbe> _probe;
    std::function<void()> _onDead;
    engine::time::PeriodicTimer _timer;
    std::optional<quint64> _lastReceived;
    int _quietTicks = 0;
};

} // namespace host
