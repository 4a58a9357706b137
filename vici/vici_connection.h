#pragma once

#include "vici/vici_message.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace vici {

// charon's socket when nothing else is configured.
inline constexpr char kDefaultSocketPath[] = "/var/run/charon.vici";

// Why talking to the daemon failed.
class Error : public std::runtime_error
{
public:
    enum class Kind {
        SocketMissing, // no socket at the path: the daemon is not running
        Refused, // a socket file nobody listens on
        PermissionDenied, // the user may not open the socket
        Closed, // the daemon closed the connection (stopped or restarted)
        Timeout, // no complete answer in time
        Protocol, // a malformed or unexpected packet
        UnknownCommand, // the daemon does not know the command or event
        Io, // any other socket error
    };
    Error(Kind kind, const std::string &message) : std::runtime_error(message), _kind(kind) { }
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

using Milliseconds = std::chrono::milliseconds;

// One blocking connection to the daemon's Unix socket. Use it from one thread at a time; it
// never blocks longer than the time given to each call. Only one command runs at a time per
// connection, as the protocol requires; events that arrive during a command go to that
// command's callback.
class Connection
{
public:
    using EventHandler = std::function<void(const Packet &event)>;

    Connection() = default;
    ~Connection();
    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Throws Error (SocketMissing, Refused, PermissionDenied, Timeout, Io).
    static Connection open(const std::string &socketPath, Milliseconds timeout);

    bool isOpen() const { return _fd >= 0; }
    // The socket, for shutdown() from another thread to end a wait early; -1 when closed.
    int descriptor() const { return _fd; }
    void close();

    // Sends a command and returns its response. Events that arrive meanwhile go to `onEvent`
    // (or are dropped when it is empty). Throws Error.
    Section command(const std::string &name, const Section &arguments, Milliseconds timeout,
                    const EventHandler &onEvent = {});
    // A command whose answer is streamed as `eventName` events (list-sas, list-conns): registers
    // the event, runs the command, unregisters. Returns the events in order. Throws Error.
    std::vector<Section> streamedCommand(const std::string &name, const Section &arguments,
                                         const std::string &eventName, Milliseconds timeout);

    // Asks for `eventName` events on this connection. Throws Error (UnknownCommand when the
    // daemon has no such event).
    void registerEvent(const std::string &eventName, Milliseconds timeout);
    void unregisterEvent(const std::string &eventName, Milliseconds timeout);

    // The next event, or nothing when none arrived within `timeout`. Throws Error (Closed when
    // the daemon went away).
    std::optional<Packet> readEvent(Milliseconds timeout);

private:
    explicit Connection(int fd) : _fd(fd) { }

    void send(const Packet &packet, std::chrono::steady_clock::time_point deadline);
    // Reads one whole packet, or nothing at the deadline. Throws Error.
    std::optional<Packet> receive(std::chrono::steady_clock::time_point deadline);
    // Reads packets until one that is not an event; events go to `onEvent`.
    Packet answer(std::chrono::steady_clock::time_point deadline, const EventHandler &onEvent);
    bool readExactly(char *buffer, std::size_t size, std::chrono::steady_clock::time_point deadline,
                     bool startOfPacket);

    int _fd = -1;
};

// "yes" answers of the daemon's success keys.
bool isYes(const std::string *value);

} // namespace vici
