/*
 * Carries VICI packets over a non-blocking Unix stream socket, turning failures into Error values
 * with a kind. A request is encoded and sent, then packets are read until one that is not an event
 * arrives; events met on the way go to the caller's handler. Timeouts become a fixed deadline at
 * the start of an operation, so retries and interruptions do not lengthen it. The stream has no
 * resync point, so losing the place in it closes the descriptor, and later sends and receives
 * report Closed. Streamed commands register for their event first, collect while the command runs,
 * then unregister.
 */
#include "vici/vici_connection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vici {
namespace {

using Clock = std::chrono::steady_clock;

// Once a packet has begun, the rest must follow within this time, whatever the caller's wait:
// a half-read packet cannot be left on the connection.
constexpr Milliseconds kPacketCompletion {5000};
// A full listen backlog clears quickly; try again at this pace until the deadline.
constexpr Milliseconds kConnectRetry {10};

std::string describeErrno(int error)
{
    return std::strerror(error);
}

// Clamped at 0 because poll() takes a negative timeout as "wait forever". The cast truncates, so
// 0.4 ms left gives 0 and poll only looks without waiting. The upper cap keeps the count within
// int.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return left > 60'000'000 ? 60'000'000 : int(left);
}

// Waits for `events` on `fd` until the deadline; false when the deadline passed.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry {fd, events, 0};
        const int ready = ::poll(&entry, 1, remainingMs(deadline));
        // An error or hang-up on the socket also counts as ready; the send or recv that follows
        // then reports the actual cause.
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        // After a signal the loop polls again with the time left recomputed from the fixed
        // deadline, so repeated signals cannot stretch the wait.
        if (errno != EINTR)
            throw Error(Error::Kind::Io, "VICI socket poll failed: " + describeErrno(errno));
    }
}

// Returns the error for the caller to throw. ENOTDIR counts as a missing socket, since a path
// component that is not a directory means nothing can exist there.
Error connectError(int error, const std::string &path)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Error(Error::Kind::SocketMissing,
                     "no VICI socket at " + path + " (is charon running?)");
    case ECONNREFUSED:
        return Error(Error::Kind::Refused,
                     "the VICI socket " + path + " refuses connections (charon stopped?)");
    case EACCES:
    case EPERM:
        return Error(Error::Kind::PermissionDenied, "no permission to use the VICI socket " + path);
    default:
        return Error(Error::Kind::Io,
                     "cannot connect to the VICI socket " + path + ": " + describeErrno(error));
    }
}

std::string packetTypeName(PacketType type)
{
    return std::to_string(int(type));
}

} // namespace

Connection::~Connection()
{
    close();
}

// The source gives up its descriptor, so its destructor does not close the socket the new object
// now owns.
Connection::Connection(Connection &&other) noexcept : _fd(other._fd)
{
    other._fd = -1;
}

Connection &Connection::operator=(Connection &&other) noexcept
{
    // Without this test, a self-move would close the descriptor and then lose it.
    if (this != &other) {
        close();
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

// Resetting to -1 makes repeated calls harmless: the error paths close early and the destructor
// calls this again.
void Connection::close()
{
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

Connection Connection::open(const std::string &socketPath, Milliseconds timeout)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The size must stay below sun_path's so that a zero byte remains after the name: with a
    // 108-byte array, 107 characters fit and 108 are refused. The zeroed address supplies that
    // terminator, as memcpy copies only the characters.
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path))
        throw Error(Error::Kind::Io, "unusable VICI socket path: " + socketPath);
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw Error(Error::Kind::Io, "cannot create a Unix socket: " + describeErrno(errno));
    // From here the object owns the descriptor, so each throw below closes it.
    Connection connection(fd);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
            return connection;
        const int error = errno;
        if (error == EINTR)
            continue;
        // A non-blocking connect reports a full backlog at once instead of waiting, hence the
        // sleep and retry. The deadline is checked after an attempt, so even a zero timeout tries
        // once.
        if (error == EAGAIN || error == EINPROGRESS) {
            if (Clock::now() >= deadline)
                throw Error(Error::Kind::Timeout, "the VICI socket " + socketPath + " is busy");
            std::this_thread::sleep_for(kConnectRetry);
            continue;
        }
        throw connectError(error, socketPath);
    }
}

void Connection::send(const Packet &packet, Clock::time_point deadline)
{
    if (_fd < 0)
        throw Error(Error::Kind::Closed, "the VICI connection is closed");
    std::string frame;
    try {
        // Encoding comes before the first byte is written, so a packet that cannot be encoded
        // leaves the connection open and in step.
        frame = encodeFrame(packet);
    } catch (const ProtocolError &e) {
        throw Error(Error::Kind::Protocol, e.what());
    }
    std::size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE; otherwise SIGPIPE could end the
        // process. The kernel may take only part: if 60 of 100 bytes go, the next round sends 40
        // from offset 60.
        const ssize_t n = ::send(_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(_fd, POLLOUT, deadline)) {
                close(); // a half-sent frame leaves the connection unusable
                throw Error(Error::Kind::Timeout, "the daemon does not take the VICI request");
            }
            continue;
        }
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        close();
        if (error == EPIPE || error == ECONNRESET)
            throw Error(Error::Kind::Closed, "the daemon closed the VICI connection");
        throw Error(Error::Kind::Io, "VICI send failed: " + describeErrno(error));
    }
}

// Reads before polling, so bytes already queued are taken even when the deadline has passed.
// Returns false only if startOfPacket is set and no byte came; otherwise it fills the buffer or
// throws.
bool Connection::readExactly(char *buffer, std::size_t size, Clock::time_point deadline,
                             bool startOfPacket)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(_fd, buffer + got, size - got, 0);
        if (n > 0) {
            // The first byte extends a short deadline but never shortens a long one: with 100 ms
            // left it becomes 5 s from now, while 60 s left stays as it is.
            if (got == 0 && startOfPacket)
                deadline = std::max(deadline, Clock::now() + kPacketCompletion);
            got += std::size_t(n);
            continue;
        }
        if (n == 0) {
            close();
            throw Error(Error::Kind::Closed, "the daemon closed the VICI connection");
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            close();
            if (error == ECONNRESET)
                throw Error(Error::Kind::Closed, "the daemon closed the VICI connection");
            throw Error(Error::Kind::Io, "VICI receive failed: " + describeErrno(error));
        }
        if (!waitFor(_fd, POLLIN, deadline)) {
            if (got == 0 && startOfPacket)
                return false; // nothing has begun: the connection is still in step
            close();
            throw Error(Error::Kind::Timeout, "a VICI packet stalled halfway");
        }
    }
    return true;
}

std::optional<Packet> Connection::receive(Clock::time_point deadline)
{
    if (_fd < 0)
        throw Error(Error::Kind::Closed, "the VICI connection is closed");
    char header[kFrameHeaderSize];
    if (!readExactly(header, sizeof(header), deadline, true))
        return std::nullopt;
    // The header is checked before the payload's room is made: a hostile length never
    // allocates.
    std::size_t length = 0;
    try {
        length = payloadLength(std::string_view(header, sizeof(header)));
    } catch (const ProtocolError &e) {
        close();
        throw Error(Error::Kind::Protocol, e.what());
    }
    std::string payload(length, '\0');
    // The result can be ignored: without startOfPacket a stall throws rather than returning false.
    // A zero length reads nothing and hands decodePacket an empty string.
    readExactly(payload.data(), length, Clock::now() + kPacketCompletion, false);
    try {
        return decodePacket(payload);
    } catch (const ProtocolError &e) {
        close();
        throw Error(Error::Kind::Protocol, e.what());
    }
}

// All events share the one deadline, so a steady stream of them does not extend it. With an empty
// handler they are dropped.
Packet Connection::answer(Clock::time_point deadline, const EventHandler &onEvent)
{
    for (;;) {
        std::optional<Packet> packet = receive(deadline);
        if (!packet) {
            // The answer may still come; this connection can no longer tell it apart.
            close();
            throw Error(Error::Kind::Timeout, "no VICI answer in time");
        }
        if (packet->type != PacketType::Event)
            return std::move(*packet);
        if (onEvent)
            onEvent(*packet);
    }
}

Section Connection::command(const std::string &name, const Section &arguments, Milliseconds timeout,
                            const EventHandler &onEvent)
{
    const auto deadline = Clock::now() + timeout;
    send(Packet {PacketType::CmdRequest, name, arguments}, deadline);
    Packet reply = answer(deadline, onEvent);
    // An unknown command is still a complete answer, so the connection stays open for the next
    // request, unlike the unexpected type below.
    if (reply.type == PacketType::CmdUnknown)
        throw Error(Error::Kind::UnknownCommand, "the daemon does not know the command " + name);
    if (reply.type != PacketType::CmdResponse) {
        close();
        throw Error(Error::Kind::Protocol,
                    "unexpected VICI packet type " + packetTypeName(reply.type) + " for " + name);
    }
    return std::move(reply.message);
}

// The timeout applies to each of the three exchanges separately, so 10 s can add up to about 30 s.
// Registering comes first so that events sent during the command are not missed; other events are
// filtered out by name.
std::vector<Section> Connection::streamedCommand(const std::string &name, const Section &arguments,
                                                 const std::string &eventName, Milliseconds timeout)
{
    registerEvent(eventName, timeout);
    std::vector<Section> events;
    command(name, arguments, timeout, [&](const Packet &event) {
        if (event.name == eventName)
            events.push_back(event.message);
    });
    unregisterEvent(eventName, timeout);
    return events;
}

void Connection::registerEvent(const std::string &eventName, Milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    send(Packet {PacketType::EventRegister, eventName, {}}, deadline);
    const Packet reply = answer(deadline, {});
    if (reply.type == PacketType::EventUnknown)
        throw Error(Error::Kind::UnknownCommand, "the daemon has no event " + eventName);
    if (reply.type != PacketType::EventConfirm) {
        close();
        throw Error(Error::Kind::Protocol, "unexpected VICI answer to registering " + eventName);
    }
}

void Connection::unregisterEvent(const std::string &eventName, Milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    send(Packet {PacketType::EventUnregister, eventName, {}}, deadline);
    const Packet reply = answer(deadline, {});
    // EventUnknown is accepted too, since the event is then not registered either.
    if (reply.type != PacketType::EventConfirm && reply.type != PacketType::EventUnknown) {
        close();
        throw Error(Error::Kind::Protocol, "unexpected VICI answer to unregistering " + eventName);
    }
}

// An empty result means nothing began in time; the connection stays open and can be read again,
// whereas a command's missing answer closes it. Skipped packets do not renew the deadline.
std::optional<Packet> Connection::readEvent(Milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        std::optional<Packet> packet = receive(deadline);
        if (!packet || packet->type == PacketType::Event)
            return packet;
        // Anything else has no command waiting for it on an event connection: skip it.
    }
}

// A null pointer, for an absent value, counts as no, and the match is exact: "Yes" or "true" gives
// false.
bool isYes(const std::string *value)
{
    return value && *value == "yes";
}

} // namespace vici
