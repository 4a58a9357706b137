/*
 * Decides whether a tunnel still carries traffic, from a receive counter and from replies to small
 * probes. TunnelWatch counts the ticks on which neither shows life, starts probing after a few and
 * calls onDead after more; one sign of life sets the count back to zero. SystemTunnelProbe
 * supplies both signals from a sysfs file and a UDP socket, which it sets up once in its
 * constructor. If either is unavailable, the watch goes on with the other.
 */
#include "host/tunnel_watch.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host {
namespace {

// A counter file holds a decimal number; anything longer is not one.
constexpr qint64 kCounterBytes = 32;
constexpr quint16 kDnsPort = 53;
constexpr size_t kAnswerBytes = 512;

class SystemTunnelProbe : public TunnelProbe
{
public:
    SystemTunnelProbe(const QString &address, const QString &target)
    {
        const QHostAddress own(address);
        // The tunnel's own interface: one whose only IPv4 address is the tunnel's.
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
            bool holds = false;
            bool others = false;
            for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
                if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                    continue;
                (entry.ip() == own ? holds : others) = true;
            }
            if (holds && !others) {
                _counterPath =
                    QStringLiteral("/sys/class/net/%1/statistics/rx_bytes").arg(iface.name());
                break;
            }
        }
        // Non-blocking, so answered() can empty the queue without stalling the caller.
        _socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (_socket < 0)
            return;
        sockaddr_in from {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(own.toIPv4Address());
        // Connecting a UDP socket sends nothing. It fixes the peer, so datagrams from elsewhere
        // are not delivered, and it lets an ICMP refusal show up as ECONNREFUSED on a later call.
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(kDnsPort);
        to.sin_addr.s_addr = htonl(QHostAddress(target).toIPv4Address());
        // From the tunnel's address, so the datagram takes the tunnel whatever the routes say.
        if (::bind(_socket, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
            ::connect(_socket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            ::close(_socket);
            // Marks the socket as absent: send() and answered() then do nothing, and the
            // destructor does not close it twice.
            _socket = -1;
        }
    }

    ~SystemTunnelProbe() override
    {
        if (_socket >= 0)
            ::close(_socket);
    }

    std::optional<quint64> receivedBytes() override
    {
        if (_counterPath.isEmpty())
            return std::nullopt;
        QFile counter(_counterPath);
        if (!counter.open(QIODevice::ReadOnly))
            return std::nullopt;
        bool ok = false;
        const quint64 value = counter.read(kCounterBytes).trimmed().toULongLong(&ok);
        return ok ? std::optional<quint64>(value) : std::nullopt;
    }

    void send() override
    {
        if (_socket < 0)
            return;
        // A DNS query for the root's name servers: tiny, and harmless to any server.
        static const unsigned char kQuery[] = {0x4b, 0x56, 0x01, 0x00, 0,    1,    0,    0,   0,
                                               0,    0,    0,    0x00, 0x00, 0x02, 0x00, 0x01};
        (void)::send(_socket, kQuery, sizeof kQuery, MSG_NOSIGNAL);
    }

    bool answered() override
    {
        if (_socket < 0)
            return false;
        bool any = false;
        char buffer[kAnswerBytes];
        // Reads until nothing is waiting, so one look uses up the replies queued so far. The
        // content does not matter, and even an empty datagram counts.
        for (;;) {
            const ssize_t n = ::recv(_socket, buffer, sizeof buffer, 0);
            if (n >= 0 || errno == ECONNREFUSED)
                any = true; // an answer, or the gateway's "port unreachable": both came back
            else
                break;
        }
        return any;
    }

private:
    QString _counterPath;
    int _socket = -1;
};

} // namespace

std::unique_ptr<TunnelProbe> systemTunnelProbe(const QString &address, const QString &target)
{
    return std::make_unique<SystemTunnelProbe>(address, target);
}

TunnelWatch::TunnelWatch(std::unique_ptr<TunnelProbe> probe, std::function<void()> onDead)
    : _probe(std::move(probe)), _onDead(std::move(onDead))
{
}

void TunnelWatch::start()
{
    _quietTicks = 0;
    // The baseline for the first tick; traffic from before the start is not taken as a sign of
    // life.
    _lastReceived = _probe->receivedBytes();
    _probe->answered(); // forget anything from before
    _timer.start(kTick, [this]() { tick(); });
}

void TunnelWatch::stop()
{
    _timer.stop();
}

void TunnelWatch::tick()
{
    const std::optional<quint64> received = _probe->receivedBytes();
    // Both readings must exist, so a counter that vanishes or appears is no arrival. A counter
    // that restarts lower does count, since the test is for a difference.
    const bool arrived = received && _lastReceived && *received != *_lastReceived;
    _lastReceived = received;
    // answered() stands first so that || cannot skip it. Otherwise, a reply left in the queue
    // while the counter moved would pass for life on a later, quiet tick.
    if (_probe->answered() || arrived) {
        _quietTicks = 0;
        return;
    }
    ++_quietTicks;
    // With ticks of 2 seconds, probes go out from the third quiet tick, after about 6 seconds, and
    // the tenth, at about 20, reports the tunnel dead without sending another.
    if (_quietTicks >= kQuietTicksDead) {
        // Stops before the callback, so a start() made inside it is not undone.
        stop();
        if (_onDead)
            _onDead();
        return;
    }
    if (_quietTicks >= kQuietTicksBeforeProbe)
        _probe->send();
}

} // namespace host
