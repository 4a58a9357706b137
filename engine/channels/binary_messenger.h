#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace engine {

// Carries encoded messages between core and the host on named channels.
class BinaryMessenger
{
public:
    // Called once with the reply bytes; an empty reply means nobody handled the message.
    using BinaryReply = std::function<void(const QByteArray &reply)>;
    using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

    virtual ~BinaryMessenger() = default;
    virtual void send(const QString &channel, const QByteArray &message,
                      BinaryReply reply = {}) = 0;
    // Replaces the handler of `channel` on this side; an empty handler removes it.
    virtual void setMessageHandler(const QString &channel, BinaryMessageHandler handler) = 0;

    // Expires when this messenger is destroyed: long-lived holders (a process-wide subscription
    // torn down at exit) check it before they touch the messenger.
    std::weak_ptr<const void> lifetime() const { return _lifetime; }

private:
    std::shared_ptr<const void> _lifetime = std::make_shared<int>(0);
};

// The two ends of the engine's channel connection, living on the main thread. A message sent
// on one side reaches the other side's handler for that channel on a later turn of the event
// loop, never inside the sender's call; replies come back the same way. A reply may be given
// from any thread: it is posted to the main thread before the sender sees it.
class InProcessMessenger : public QObject
{
    Q_OBJECT
public:
    explicit InProcessMessenger(QObject *parent = nullptr);
    ~InProcessMessenger() override;

    BinaryMessenger &coreSide();
    BinaryMessenger &hostSide();

private:
    class Endpoint;
    std::unique_ptr<Endpoint> _core;
    std::unique_ptr<Endpoint> _host;
};

// The messenger that core's channels use. The host's engine view sets it before core starts;
// tests set it to their own connection.
BinaryMessenger *coreMessenger();
void setCoreMessenger(BinaryMessenger *messenger);

} // namespace engine
