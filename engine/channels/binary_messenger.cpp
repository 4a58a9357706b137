/*
 * Links two endpoints inside one process, so that a send() on one side becomes a handler call on
 * the other. The message is queued on the owning InProcessMessenger, deliver() looks up the
 * handler on a later turn, and the answer is queued back the same way to the sender's callback.
 * Both endpoints belong to that one owner, so its lifetime decides whether queued work still runs.
 * A separate global pointer tells core which messenger to use.
 */
#include "engine/channels/binary_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>

namespace engine {

class InProcessMessenger::Endpoint : public BinaryMessenger
{
public:
    explicit Endpoint(InProcessMessenger *owner) : _owner(owner) { }
    void connectTo(Endpoint *peer) { _peer = peer; }

    void send(const QString &channel, const QByteArray &message, BinaryReply reply) override
    {
        Q_ASSERT(QThread::currentThread() == _owner->thread());
        Endpoint *peer = _peer;
        QPointer<InProcessMessenger> owner = _owner;
        QMetaObject::invokeMethod(
            _owner,
            [owner, peer, channel, message, reply]() {
                // The raw peer pointer is valid only while the owner lives, since the owner holds
                // both endpoints.
                if (!owner)
                    return;
                peer->deliver(channel, message, reply);
            },
            Qt::QueuedConnection);
    }

    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override
    {
        if (handler)
            _handlers.insert(channel, std::move(handler));
        else
            _handlers.remove(channel);
    }

private:
    void deliver(const QString &channel, const QByteArray &message, const BinaryReply &reply)
    {
        // Shared by all copies of post, and atomic because an answer may come from another thread;
        // the exchange lets only the first one through.
        auto answered = std::make_shared<std::atomic_bool>(false);
        QPointer<InProcessMessenger> owner = _owner;
        BinaryReply post = [owner, reply, answered](const QByteArray &bytes) {
            if (answered->exchange(true)) {
                qWarning(
                    "engine: a channel message was answered twice; the second answer is dropped");
                return;
            }
            if (!owner || !reply)
                return;
            QMetaObject::invokeMethod(
                owner.data(),
                [owner, reply, bytes]() {
                    if (owner)
                        reply(bytes);
                },
                Qt::QueuedConnection);
        };
        const auto it = _handlers.constFind(channel);
        if (it == _handlers.constEnd()) {
            // With no handler, the empty answer still reaches the sender's callback instead of
            // leaving it waiting.
            post({});
            return;
        }
        // Copy: the handler may replace itself while it runs.
        BinaryMessageHandler handler = it.value();
        handler(message, post);
    }

    InProcessMessenger *_owner;
    Endpoint *_peer = nullptr;
    QHash<QString, BinaryMessageHandler> _handlers;
};

InProcessMessenger::InProcessMessenger(QObject *parent)
    : QObject(parent),
      _core(std::make_unique<Endpoint>(this)),
      _host(std::make_unique<Endpoint>(this))
{
    _core->connectTo(_host.get());
    _host->connectTo(_core.get());
}

InProcessMessenger::~InProcessMessenger()
{
    // Clears the global only if it still points at this connection, so a messenger installed since
    // then stays in place.
    if (coreMessenger() == _core.get())
        setCoreMessenger(nullptr);
}

BinaryMessenger &InProcessMessenger::coreSide()
{
    return *_core;
}

BinaryMessenger &InProcessMessenger::hostSide()
{
    return *_host;
}

namespace {
BinaryMessenger *g_coreMessenger = nullptr;
}

BinaryMessenger *coreMessenger()
{
    return g_coreMessenger;
}

void setCoreMessenger(BinaryMessenger *messenger)
{
    g_coreMessenger = messenger;
}

} // namespace engine
