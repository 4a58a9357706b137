/*
 * Carries a stream of events over a messenger, with the control calls "listen" and "cancel"
 * travelling under the same channel name. The listening side installs a message handler, sends
 * "listen", and turns each incoming envelope into a callback. The serving side answers those calls
 * through a MethodChannel and hands the stream handler a sink that sends envelopes back. An empty
 * message ends the stream when it arrives as an event, but means that nobody serves the channel
 * when it arrives as the reply to "listen".
 */
#include "engine/channels/event_channel.h"

#include "engine/channels/method_channel.h"

namespace engine {

EventSink::EventSink(BinaryMessenger *messenger, QString channel)
    : _messenger(messenger), _channel(std::move(channel))
{
}

void EventSink::success(const EncodableValue &event) const
{
    _messenger->send(_channel, codec::encodeSuccess(event));
}

void EventSink::error(const QString &code, const QString &message,
                      const EncodableValue &details) const
{
    _messenger->send(_channel, codec::encodeError(code, message, details));
}

void EventSink::endOfStream() const
{
    // Sends zero bytes, the same encoding as a not-implemented reply; the receiver tells them
    // apart by where the message arrives.
    _messenger->send(_channel, codec::encodeNotImplemented());
}

// Calls into the messenger at once, so it must not be null here. The weak lifetime lets cancel()
// find out later whether the raw pointer may still be used.
EventSubscription::EventSubscription(BinaryMessenger *messenger, QString channel)
    : _messenger(messenger), _messengerLifetime(messenger->lifetime()), _channel(std::move(channel))
{
}

EventSubscription::~EventSubscription()
{
    cancel();
}

void EventSubscription::cancel()
{
    // Makes cancelling repeatable: after an explicit cancel(), the destructor's call returns here
    // and no second "cancel" is sent.
    if (!_active)
        return;
    _active = false;
    // A subscription that outlives its connection (a singleton released at exit) has nobody
    // left to tell.
    if (_messengerLifetime.expired())
        return;
    // The handler is removed before "cancel" goes out, so whatever the other side sends in
    // response no longer reaches the callbacks.
    _messenger->setMessageHandler(_channel, {});
    _messenger->send(_channel, codec::encodeMethodCall({QStringLiteral("cancel"), {}}));
}

EventChannel::EventChannel(BinaryMessenger *messenger, QString name)
    : _messenger(messenger), _name(std::move(name))
{
}

std::unique_ptr<EventSubscription>
EventChannel::listen(EventSubscription::Callbacks callbacks, const EncodableValue &arguments,
                     std::function<void(const std::exception &)> onListenError) const
{
    // Uses new because std::make_unique cannot reach the private constructor; this class is a
    // friend. From here on, leaving by an exception destroys the subscription, which cancels it.
    std::unique_ptr<EventSubscription> subscription(new EventSubscription(_messenger, _name));
    // Shared by the message handler and the listen reply, since either closure may be the last one
    // to need the callbacks.
    auto shared = std::make_shared<EventSubscription::Callbacks>(std::move(callbacks));
    auto reportError = [shared](const std::exception &e) {
        if (shared->onError)
            shared->onError(e);
    };
    // Installed before "listen" is sent, so that events the other side emits while handling that
    // call already find a receiver.
    _messenger->setMessageHandler(
        _name,
        [shared, reportError](const QByteArray &message, BinaryMessenger::BinaryReply reply) {
            // Acknowledges with an empty reply before decoding, so the sender's reply does not
            // depend on the content or on what the callbacks do.
            if (reply)
                reply({});
            try {
                const Envelope envelope =
                    codec::guarded([&message] { return codec::decodeEnvelope(message); });
                switch (envelope.kind) {
                case Envelope::Kind::Success:
                    if (shared->onEvent)
                        shared->onEvent(envelope.value);
                    break;
                case Envelope::Kind::Error:
                    reportError(PlatformException(envelope.errorCode, envelope.errorMessage,
                                                  envelope.errorDetails));
                    break;
                case Envelope::Kind::NotImplemented:
                    if (shared->onDone)
                        shared->onDone();
                    break;
                }
            } catch (const CodecException &e) {
                reportError(e);
            }
        });
    const QString name = _name;
    // Exactly one of the two receives a listen failure: with onListenError given, onError does not
    // hear of it.
    auto reportListenError = [onListenError = std::move(onListenError),
                              reportError](const std::exception &e) {
        if (onListenError)
            onListenError(e);
        else
            reportError(e);
    };
    _messenger->send(_name, codec::encodeMethodCall({QStringLiteral("listen"), arguments}),
                     [reportError = reportListenError, name](const QByteArray &reply) {
                         try {
                             const Envelope envelope =
                                 codec::guarded([&reply] { return codec::decodeEnvelope(reply); });
                             // A success reply needs no action: its value is ignored, and events
                             // arrive through the handler installed above.
                             if (envelope.kind == Envelope::Kind::Error)
                                 reportError(PlatformException(envelope.errorCode,
                                                               envelope.errorMessage,
                                                               envelope.errorDetails));
                             else if (envelope.kind == Envelope::Kind::NotImplemented)
                                 reportError(MissingPluginException(
                                     QStringLiteral("No listener on event channel %1").arg(name)));
                         } catch (const CodecException &e) {
                             reportError(e);
                         }
                     });
    return subscription;
}

void EventChannel::setStreamHandler(StreamHandler *handler) const
{
    if (!handler) {
        _messenger->setMessageHandler(_name, {});
        return;
    }
    BinaryMessenger *messenger = _messenger;
    const QString name = _name;
    // The temporary channel may go away after registration because the closure holds its own
    // copies of the messenger pointer and name. The stream handler itself is held as a raw
    // pointer.
    MethodChannel(_messenger, _name)
        .setMethodCallHandler(
            [handler, messenger, name](const MethodCall &call, const MethodResult &result) {
                std::optional<StreamError> error;
                if (call.method == QLatin1String("listen"))
                    error = handler->onListen(call.arguments, EventSink(messenger, name));
                else if (call.method == QLatin1String("cancel"))
                    error = handler->onCancel(call.arguments);
                else
                    return result.notImplemented();
                if (error)
                    result.error(error->code, error->message, error->details);
                else
                    result.success();
            });
}

} // namespace engine
