/*
 * Turns bus calls into firewall changes, one caller at a time. Each public slot stores its D-Bus
 * message in a Call, asks for a delayed reply and hands the Call to enqueue(). next() puts the
 * sender of the front entry to the authority; the answer either runs perform() or sends a refusal,
 * then next() goes on. Block checks its arguments before queueing, so a malformed request costs no
 * authority question. enqueue() stops the idle timer, and it starts again when the queue has run
 * dry.
 */
#include "helpers/leak-guard/leak_guard_service.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QPointer>

namespace leakguard {

LeakGuardService::LeakGuardService(QDBusConnection bus, Firewall &firewall, Authority &authority,
                                   int idleMs, QObject *parent)
    : QObject(parent), _bus(std::move(bus)), _firewall(firewall), _authority(authority)
{
    // The ports arrive as `aq`; the type must be known before the object is exported.
    // (QtDBus finds the slot's parameter type by the name written in the signature.)
    qDBusRegisterMetaType<QList<quint16>>();
    qRegisterMetaType<QList<quint16>>("QList<quint16>");
    _idle.setSingleShot(true);
    _idle.setInterval(idleMs);
    connect(&_idle, &QTimer::timeout, this, &LeakGuardService::idle);
    _idle.start();
}

LeakGuardService::~LeakGuardService() = default;

void LeakGuardService::Block(const QStringList &gateways, const QStringList &backends,
                             const QList<quint16> &backendPorts, const QStringList &interfaces)
{
    // Every text is bounded before it is even copied; the rule set checks the rest.
    const auto texts = [](const QStringList &list, std::size_t limit,
                          std::vector<std::string> &into) {
        // Limits are inclusive: a list of exactly `limit` entries passes.
        if (std::size_t(list.size()) > limit)
            return false;
        for (const QString &text : list) {
            // Counts UTF-16 units, so the UTF-8 copy may take more bytes: ten times "é" counts as
            // 10 and is stored as 20.
            if (std::size_t(text.size()) > kMaxArgumentLength)
                return false;
            into.push_back(text.toStdString());
        }
        return true;
    };
    BlockRequest request;
    // The first list over its limit stops the chain. The request is then only partly filled and
    // must not reach validate(), which is why validation depends on `bounded`.
    bool bounded = texts(gateways, kMaxGateways, request.gateways) &&
        texts(backends, kMaxBackends, request.backends) &&
        texts(interfaces, kMaxInterfaces, request.interfaces) &&
        std::size_t(backendPorts.size()) <= kMaxBackendPorts;
    if (bounded)
        request.backendPorts.assign(backendPorts.begin(), backendPorts.end());
    const Validation validation = bounded ? validate(request) : Validation {};
    if (!validation.request) {
        const std::string why = bounded ? validation.error : "too many or too long arguments";
        sendErrorReply(kErrorInvalidArguments, QString::fromStdString(why));
        return;
    }
    // QtDBus now sends nothing when the slot returns, so each path from enqueue() on has to answer
    // through the stored message.
    setDelayedReply(true);
    enqueue({Kind::Block, *validation.request, message()});
}

void LeakGuardService::Unblock()
{
    setDelayedReply(true);
    enqueue({Kind::Unblock, {}, message()});
}

bool LeakGuardService::Status()
{
    setDelayedReply(true);
    enqueue({Kind::Status, {}, message()});
    return false; // the real answer goes out once the caller is authorised
}

void LeakGuardService::enqueue(Call call)
{
    _idle.stop();
    // The entry being authorised stays in the queue until its answer arrives, so it counts too:
    // with 16 entries one is being checked, 15 wait and the next call is refused.
    if (_queue.size() >= kMaxPending) {
        _bus.send(call.message.createErrorReply(kErrorBusy, QStringLiteral("too many calls")));
        if (!_busy)
            _idle.start();
        return;
    }
    _queue.push_back(std::move(call));
    if (!_busy)
        next();
}

// One call at a time, in order of arrival: an Unblock never overtakes the Block before it.
void LeakGuardService::next()
{
    if (_queue.empty()) {
        _busy = false;
        _idle.start();
        return;
    }
    _busy = true;
    const QString sender = _queue.front().message.service();
    // The answer arrives later, perhaps after the service is destroyed; the guarded pointer is
    // null by then.
    QPointer<LeakGuardService> self(this);
    _authority.check(sender, kManageAction, [self](bool authorized) {
        if (!self || self->_queue.empty())
            return;
        // Taken out before perform() so the front is the following call. `_busy` stays true
        // meanwhile, so a newly arriving call only joins the queue.
        const Call call = std::move(self->_queue.front());
        self->_queue.pop_front();
        if (authorized)
            self->perform(call);
        else
            self->_bus.send(call.message.createErrorReply(
                kErrorNotAuthorized, QStringLiteral("not authorised to manage the leak guard")));
        // Runs after a refusal or a firewall error as well; without it `_busy` would stay set and
        // the queue would stall.
        self->next();
    });
}

void LeakGuardService::perform(const Call &call)
{
    QDBusMessage reply;
    std::string error;
    switch (call.kind) {
    case Kind::Block:
        error = _firewall.run(rulesetText(call.request));
        break;
    case Kind::Unblock:
        error = _firewall.run(removalText());
        break;
    // Leaves `error` empty and builds its reply here, so the last branch below must skip Status or
    // the boolean would be lost.
    case Kind::Status:
        reply = call.message.createReply(_firewall.hasTable());
        break;
    }
    if (!error.empty())
        reply =
            call.message.createErrorReply(kErrorFailed, QString::fromStdString(error).left(512));
    else if (call.kind != Kind::Status)
        reply = call.message.createReply();
    _bus.send(reply);
}

} // namespace leakguard
