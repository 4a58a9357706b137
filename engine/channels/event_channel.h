#pragma once

#include "engine/channels/binary_messenger.h"
#include "engine/channels/codec.h"

#include <functional>
#include <memory>
#include <optional>

namespace engine {

// Serving side: where a stream handler sends its events. Copyable; all copies send to the same
// listener on the other side. Must be used on the main thread.
class EventSink
{
public:
    EventSink(BinaryMessenger *messenger, QString channel);
    void success(const EncodableValue &event) const;
    void error(const QString &code, const QString &message,
               const EncodableValue &details = {}) const;
    void endOfStream() const;

private:
    BinaryMessenger *_messenger;
    QString _channel;
};

struct StreamError
{
    QString code;
    QString message;
    EncodableValue details;
};

// Serving side: told when the other side listens or cancels. Returning an error makes the
// listen or cancel call fail with it.
class StreamHandler
{
public:
    virtual ~StreamHandler() = default;
    virtual std::optional<StreamError> onListen(const EncodableValue &arguments,
                                                EventSink sink) = 0;
    virtual std::optional<StreamError> onCancel(const EncodableValue &arguments) = 0;
};

// Listening side: one subscription to an event channel. Events, error events and the end of
// the stream reach the callbacks on a later turn of the event loop, in the order sent.
// Destroying or cancelling the subscription stops delivery and tells the other side.
class EventSubscription
{
public:
    struct Callbacks
    {
        std::function<void(const EncodableValue &)> onEvent;
        std::function<void(const std::exception &)> onError;
        std::function<void()> onDone;
    };

    ~EventSubscription();
    void cancel();
    bool isActive() const { return _active; }

private:
    friend class EventChannel;
    EventSubscription(BinaryMessenger *messenger, QString channel);

    BinaryMessenger *_messenger;
    std::weak_ptr<const void> _messengerLifetime;
    QString _channel;
    bool _active = true;
};

// A named event stream between the two sides.
class EventChannel
{
public:
    EventChannel(BinaryMessenger *messenger, QString name);

    const QString &name() const { return _name; }

    // Listening side: sends "listen" with `arguments`. A failed listen call (refused, or
    // nobody serves the channel) reaches `onListenError`, or onError when that is not given.
    std::unique_ptr<EventSubscription>
    listen(EventSubscription::Callbacks callbacks, const EncodableValue &arguments = {},
           std::function<void(const std::exception &)> onListenError = {}) const;

    // Serving side. The handler must outlive the channel's registration.
    void setStreamHandler(StreamHandler *handler) const;

private:
    BinaryMessenger *_messenger;
    QString _name;
};

} // namespace engine
