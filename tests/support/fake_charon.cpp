/*
 * Serves VICI requests on a Unix socket from an in-memory model that tests set up and inspect. One
 * thread accepts connections and starts a serve thread for each; serve reads a frame, handles
 * event registrations itself and passes known commands to handle, which updates the model and may
 * emit events before the response leaves. The model and the client list are guarded by _mutex,
 * which is not recursive, so code holding it must not call emitToWatchers or the public setters.
 * Where both locks are needed, _mutex is taken before a client's sendMutex.
 */
#include "tests/support/fake_charon.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace testsupport {
namespace {

using vici::Packet;
using vici::PacketType;
using vici::Section;

constexpr int kPollMs = 50;

// Fills the buffer completely or returns false, when the peer closed, recv failed or the fake is
// stopping. A stream may deliver 4 wanted bytes as 1 and then 3, hence the loop. The short poll
// lets a waiting thread notice the stop flag within about kPollMs.
bool readAll(int fd, char *buffer, std::size_t size, const std::atomic_bool &stopping)
{
    std::size_t got = 0;
    while (got < size) {
        pollfd entry {fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, kPollMs);
        if (stopping)
            return false;
        if (ready <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer + got, size - got, 0);
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

Section result(bool success, const std::string &errmsg = {})
{
    Section answer;
    answer.set("success", success ? "yes" : "no");
    if (!errmsg.empty())
        answer.set("errmsg", errmsg);
    return answer;
}

} // namespace

// One accepted connection, shared by _clients and its serve thread. Only that thread changes
// events, and it does so under _mutex; it may therefore read the set without the lock, while other
// threads must hold it.
struct FakeCharon::Client
{
    int fd = -1;
    std::mutex sendMutex;
    std::set<std::string> events;

    void send(const Packet &packet) { sendRaw(vici::encodeFrame(packet)); }
    void sendRaw(const std::string &frame)
    {
        std::lock_guard lock(sendMutex);
        std::size_t sent = 0;
        while (sent < frame.size()) {
            // The kernel may take only part of a frame, so the rest goes in the next round.
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE,
            // which would end the test process.
            const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += std::size_t(n);
        }
    }
};

FakeCharon::FakeCharon(std::string socketPath) : _path(std::move(socketPath))
{
    ::unlink(_path.c_str());
    _listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, _path.c_str(), sizeof(address.sun_path) - 1);
    ::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::listen(_listener, 16);
    // Started here and not in the initializer list, because the loop needs the listener and
    // members declared after _acceptor, such as _mutex.
    _acceptor = std::thread([this]() { acceptLoop(); });
}

FakeCharon::~FakeCharon()
{
    shutdown();
}

void FakeCharon::shutdown()
{
    // Only the first call does the work, so the destructor may follow an explicit shutdown.
    if (_stopping.exchange(true))
        return;
    // Once the acceptor has ended, no client or thread can be added, so the lists below are
    // complete.
    _acceptor.join();
    ::close(_listener);
    ::unlink(_path.c_str());
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(_mutex);
        for (const auto &client : _clients)
            ::shutdown(client->fd, SHUT_RDWR);
        // Moved out so that the joins happen without _mutex: a serve thread may need that lock to
        // finish its command, and joining while holding it would deadlock.
        threads.swap(_threads);
    }
    for (auto &thread : threads)
        thread.join();
    std::lock_guard lock(_mutex);
    // Closed only after the joins, since a closed descriptor number could be reused while a thread
    // still worked with it.
    for (const auto &client : _clients)
        ::close(client->fd);
    _clients.clear();
}

void FakeCharon::acceptLoop()
{
    while (!_stopping) {
        pollfd entry {_listener, POLLIN, 0};
        if (::poll(&entry, 1, kPollMs) <= 0)
            continue;
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto client = std::make_shared<Client>();
        client->fd = fd;
        std::lock_guard lock(_mutex);
        _clients.push_back(client);
        _threads.emplace_back([this, client]() { serve(client); });
    }
}

void FakeCharon::serve(std::shared_ptr<Client> client)
{
    for (;;) {
        char header[vici::kFrameHeaderSize];
        if (!readAll(client->fd, header, sizeof(header), _stopping))
            return;
        std::string payload(vici::payloadLength(std::string_view(header, sizeof(header))), '\0');
        if (!readAll(client->fd, payload.data(), payload.size(), _stopping))
            return;
        const Packet request = vici::decodePacket(payload);
        switch (request.type) {
        case PacketType::EventRegister:
        case PacketType::EventUnregister: {
            // The lock is held until the confirmation is sent. emitToWatchers needs the same lock,
            // so an event from another thread cannot overtake the confirmation.
            std::lock_guard lock(_mutex);
            if (request.type == PacketType::EventRegister)
                client->events.insert(request.name);
            else
                client->events.erase(request.name);
            client->send({PacketType::EventConfirm, {}, {}});
            break;
        }
        case PacketType::CmdRequest: {
            // Other names get CmdUnknown and are not recorded. A command added to handle must be
            // listed here too, or it is not reached.
            static const std::set<std::string> known {"initiate",    "terminate",     "load-cert",
                                                      "load-shared", "unload-shared", "load-conn",
                                                      "unload-conn", "list-sas"};
            if (!known.count(request.name)) {
                client->send({PacketType::CmdUnknown, {}, {}});
                break;
            }
            const Section answer = handle(*client, request.name, request.message);
            // The list-sa events have already left, so the delay holds back only the closing
            // response. The exchange resets it, which limits it to one list-sas, and the sleep
            // runs without _mutex so that other clients carry on.
            if (request.name == "list-sas") {
                std::chrono::milliseconds delay;
                {
                    std::lock_guard lock(_mutex);
                    delay = std::exchange(_listDelay, std::chrono::milliseconds::zero());
                }
                std::this_thread::sleep_for(delay);
            }
            // An initiate cut short by shutdown comes back as "timeout"; returning here keeps that
            // answer from the client.
            if (_stopping)
                return;
            client->send({PacketType::CmdResponse, {}, answer});
            break;
        }
        default:
            return;
        }
    }
}

Section FakeCharon::handle(Client &client, const std::string &command, const Section &args)
{
    {
        std::lock_guard lock(_mutex);
        _commands.push_back(command);
    }
    // Runs without _mutex, since it takes the lock itself and may wait for a terminate that
    // another connection must be able to deliver.
    if (command == "initiate")
        return initiate(client, args);
    std::lock_guard lock(_mutex);
    if (command == "load-cert")
        return result(true);
    if (command == "load-shared") {
        _secrets[args.text("id")] = args.text("data");
        return result(true);
    }
    if (command == "unload-shared") {
        const bool found = _secrets.erase(args.text("id")) > 0;
        return result(found, found ? "" : "key not found");
    }
    if (command == "load-conn") {
        for (const auto &entry : args.entries())
            _conns.insert(entry.name);
        return result(true);
    }
    if (command == "unload-conn") {
        const bool found = _conns.erase(args.text("name")) > 0;
        return result(found, found ? "" : "connection not found");
    }
    if (command == "terminate") {
        const std::string name = args.text("ike");
        // Set before the lookup, because a waiting initiate has no SA yet: the terminate then
        // reports failure but still ends that wait.
        _terminated = true;
        if (_sas.erase(name) == 0)
            return result(false, "no matching SAs to terminate found");
        Section down;
        down.addSection(name).set("state", "DELETING");
        // Sent in place because emitToWatchers would lock _mutex again.
        for (const auto &other : _clients) {
            if (other->events.count("ike-updown"))
                other->send({PacketType::Event, "ike-updown", down});
        }
        return result(true);
    }
    if (command == "list-sas") {
        // With a count of 2, two lists come back empty and the third shows the SAs again.
        if (_hiddenLists > 0) {
            --_hiddenLists;
            return {};
        }
        const std::string filter = args.text("ike");
        for (const auto &[name, vip] : _sas) {
            if (!filter.empty() && name != filter)
                continue;
            Section event;
            event.addSection(name) = saSection(name, vip);
            if (client.events.count("list-sa"))
                client.send({PacketType::Event, "list-sa", event});
        }
        return {};
    }
    return result(false, "unknown to the fake");
}

Section FakeCharon::initiate(Client &client, const Section &args)
{
    Outcome outcome;
    std::chrono::milliseconds delay;
    {
        // The script is copied, so a setOutcome made during the wait affects the next initiate
        // only. Clearing _terminated discards a terminate that came earlier.
        std::lock_guard lock(_mutex);
        outcome = _outcome;
        delay = _delay;
        _terminated = false;
    }
    const std::string name = args.text("ike");
    const auto logLine = [&client](const std::string &message) {
        Section log;
        log.set("group", "IKE").set("level", "1").set("msg", message);
        if (client.events.count("control-log"))
            client.send({PacketType::Event, "control-log", log});
    };
    logLine("initiating IKE_SA " + name);
    if (outcome == Outcome::NoResponse) {
        // The timeout is in milliseconds; without one the wait ends at once. Sleeping in short
        // steps lets a terminate or shutdown end it early.
        const auto waited = std::chrono::milliseconds(std::stoll(args.text("timeout", "0")));
        const auto until = std::chrono::steady_clock::now() + waited;
        while (!_terminated && !_stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        logLine("giving up after 5 retransmits");
        return result(false, _terminated ? "establishing CHILD_SA failed" : "timeout");
    }
    std::this_thread::sleep_for(delay);
    if (outcome == Outcome::AuthenticationFails) {
        logLine("received AUTHENTICATION_FAILED notify error");
        Section down;
        down.addSection(name).set("state", "CONNECTING");
        emitToWatchers("ike-updown", down);
        return result(false, "establishing CHILD_SA '" + name + "' failed");
    }
    std::string vip;
    {
        std::lock_guard lock(_mutex);
        vip = "10.10.0." + std::to_string(_nextVip++);
        _sas[name] = vip;
    }
    logLine("CHILD_SA " + name + "{1} established");
    Section up;
    up.set("up", "yes");
    up.addSection(name) = saSection(name, vip);
    emitToWatchers("ike-updown", up);
    emitToWatchers("child-updown", up);
    return result(true);
}

void FakeCharon::hideSasFromNextLists(int count)
{
    std::lock_guard lock(_mutex);
    _hiddenLists = count;
}

void FakeCharon::setListDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(_mutex);
    _listDelay = delay;
}

void FakeCharon::setOutcome(Outcome outcome, std::chrono::milliseconds delay)
{
    std::lock_guard lock(_mutex);
    _outcome = outcome;
    _delay = delay;
}

// Emits no event, so clients learn of this SA through list-sas.
void FakeCharon::addEstablishedSa(const std::string &name, const std::string &virtualIp)
{
    std::lock_guard lock(_mutex);
    _sas[name] = virtualIp;
}

void FakeCharon::dropSa(const std::string &name)
{
    {
        std::lock_guard lock(_mutex);
        _sas.erase(name);
    }
    // The lock is already released, as emitToWatchers takes it again. The event goes out even if
    // no such SA existed.
    Section down;
    down.addSection(name).set("state", "DELETING");
    emitToWatchers("ike-updown", down);
}

void FakeCharon::sendRawToWatchers(const std::string &bytes)
{
    std::lock_guard lock(_mutex);
    for (const auto &client : _clients) {
        if (!client->events.empty())
            client->sendRaw(bytes);
    }
}

void FakeCharon::emitToWatchers(const std::string &event, const Section &message)
{
    std::lock_guard lock(_mutex);
    for (const auto &client : _clients) {
        if (client->events.count(event))
            client->send({PacketType::Event, event, message});
    }
}

Section FakeCharon::saSection(const std::string &name, const std::string &vip) const
{
    Section sa;
    sa.set("uniqueid", "1").set("state", "ESTABLISHED").setList("local-vips", {vip});
    sa.addSection("child-sas").addSection(name + "-1").set("state", "INSTALLED");
    return sa;
}

std::map<std::string, std::string> FakeCharon::sharedSecrets() const
{
    std::lock_guard lock(_mutex);
    return _secrets;
}

std::set<std::string> FakeCharon::connections() const
{
    std::lock_guard lock(_mutex);
    return _conns;
}

std::set<std::string> FakeCharon::establishedSas() const
{
    std::lock_guard lock(_mutex);
    std::set<std::string> names;
    for (const auto &entry : _sas)
        names.insert(entry.first);
    return names;
}

std::vector<std::string> FakeCharon::commands() const
{
    std::lock_guard lock(_mutex);
    return _commands;
}

// Lets a test wait for the registration before it calls dropSa, since an event emitted earlier is
// not kept for later watchers.
int FakeCharon::watcherCount() const
{
    std::lock_guard lock(_mutex);
    int count = 0;
    for (const auto &client : _clients) {
        if (client->events.count("ike-updown"))
            ++count;
    }
    return count;
}

} // namespace testsupport
