#pragma once

#include "vici/vici_message.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A stand-in for charon on a Unix socket: speaks VICI with the product's own codec and keeps a
// small model of the daemon (shared secrets, connections, IKE SAs) so the strongSwan facility
// can be driven through connect, failure, drop and restart without root or a real daemon.
// Each client connection is served on its own thread.
class FakeCharon
{
public:
    enum class Outcome { Establish, AuthenticationFails, NoResponse };

    explicit FakeCharon(std::string socketPath);
    ~FakeCharon();

    // What the next initiate does; NoResponse waits for the request's timeout or a terminate.
    void setOutcome(Outcome outcome, std::chrono::milliseconds delay = {});
    // The next list-sas answers with the SAs as they are when it arrives, but finishes only this
    // much later (a busy daemon, or a reader that is not scheduled).
    void setListDelay(std::chrono::milliseconds delay);
    // The next `count` list-sas answer as if there were no SAs (a daemon that has not caught up).
    void hideSasFromNextLists(int count);
    // An established SA of the app's connection, as a tunnel left by an earlier run.
    void addEstablishedSa(const std::string &name, const std::string &virtualIp);
    // The gateway ended the session: the SA goes and its watchers see it go.
    void dropSa(const std::string &name);
    // The daemon goes away: listener and every connection closed.
    void shutdown();
    // A frame announcing `length` bytes is sent to every client that registered for events.
    void sendRawToWatchers(const std::string &bytes);

    // The model, for assertions.
    std::map<std::string, std::string> sharedSecrets() const; // id -> secret
    std::set<std::string> connections() const;
    std::set<std::string> establishedSas() const;
    std::vector<std::string> commands() const;
    int watcherCount() const;
    const std::string &socketPath() const { return _path; }

private:
    struct Client;

    void acceptLoop();
    void serve(std::shared_ptr<Client> client);
    vici::Section handle(Client &client, const std::string &command, const vici::Section &args);
    vici::Section initiate(Client &client, const vici::Section &args);
    void emitToWatchers(const std::string &event, const vici::Section &message);
    vici::Section saSection(const std::string &name, const std::string &vip) const;

    const std::string _path;
    int _listener = -1;
    std::atomic_bool _stopping {false};
    std::thread _acceptor;

    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<Client>> _clients;
    std::vector<std::thread> _threads;
    std::map<std::string, std::string> _secrets;
    std::set<std::string> _conns;
    std::map<std::string, std::string> _sas; // name -> virtual IP
    std::vector<std::string> _commands;
    Outcome _outcome = Outcome::Establish;
    std::chrono::milliseconds _delay {};
    std::chrono::milliseconds _listDelay {};
    int _hiddenLists = 0;
    std::atomic_bool _terminated {false};
    int _nextVip = 10;
};

} // namespace testsupport
