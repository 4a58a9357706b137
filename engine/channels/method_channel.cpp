/*
 * Implements request and reply over a messenger. A call is encoded, sent and awaited by
 * invokeMethod, which turns the reply envelope into a value or an exception. On the receiving side
 * the registered closure decodes the call and passes it to the handler with a MethodResult, whose
 * copies share one state that lets a single answer through.
 */
#include "engine/channels/method_channel.h"

#include "engine/callback_awaiter.h"

#include <atomic>

namespace engine {

struct MethodResult::State
{
    BinaryMessenger::BinaryReply reply;
    std::atomic_bool answered {false};

    void answer(const QByteArray &bytes)
    {
        // exchange returns the previous flag, so success() followed by error() sees false, then
        // true: the success is sent and the error dropped, even if they come from different
        // threads.
        if (answered.exchange(true))
            return;
        if (reply)
            reply(bytes);
    }
    // Runs when the last copy goes. After an earlier answer this does nothing, because the flag is
    // already set.
    ~State() { answer(codec::encodeNotImplemented()); }
};

MethodResult::MethodResult(BinaryMessenger::BinaryReply reply) : _state(std::make_shared<State>())
{
    _state->reply = std::move(reply);
}

void MethodResult::success(const EncodableValue &value) const
{
    _state->answer(codec::encodeSuccess(value));
}

void MethodResult::error(const QString &code, const QString &message,
                         const EncodableValue &details) const
{
    _state->answer(codec::encodeError(code, message, details));
}

void MethodResult::notImplemented() const
{
    _state->answer(codec::encodeNotImplemented());
}

MethodChannel::MethodChannel(BinaryMessenger *messenger, QString name)
    : _messenger(messenger), _name(std::move(name))
{
}

QCoro::Task<EncodableValue> MethodChannel::invokeMethod(QString method,
                                                        EncodableValue arguments) const
{
    // Copy what is needed: the channel object may be gone when the reply arrives.
    BinaryMessenger *messenger = _messenger;
    const QString channel = _name;
    if (!messenger)
        throw MissingPluginException(
            QStringLiteral("No messenger for method %1 on channel %2").arg(method, channel));
    const QByteArray message = codec::encodeMethodCall({method, std::move(arguments)});
    // A named awaiter, not a temporary: g++ 12 destroys the result of `co_await Temporary(...)`
    // twice when it initialises a variable (heap-use-after-free of the reply).
    CallbackAwaiter<QByteArray> replyArrives(
        [messenger, channel, message](CallbackAwaiter<QByteArray>::Done done) {
            messenger->send(channel, message, std::move(done));
        });
    // The coroutine suspends here, so the code below uses its own locals and by-value parameters,
    // not the members.
    const QByteArray reply = co_await replyArrives;
    const Envelope envelope = codec::guarded([&reply] { return codec::decodeEnvelope(reply); });
    switch (envelope.kind) {
    case Envelope::Kind::Success:
        co_return envelope.value;
    case Envelope::Kind::Error:
        throw PlatformException(envelope.errorCode, envelope.errorMessage, envelope.errorDetails);
    case Envelope::Kind::NotImplemented:
        break;
    }
    throw MissingPluginException(
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    // An empty std::function is not wrapped in the closure below, since calling it would throw
    // std::bad_function_call.
    if (!handler) {
        _messenger->setMessageHandler(_name, {});
        return;
    }
    _messenger->setMessageHandler(
        _name,
        [handler = std::move(handler)](const QByteArray &message,
                                       BinaryMessenger::BinaryReply reply) {
            // Created before decoding so that a malformed call can still be answered, with
            // DECODE_ERR. A handler that answers later must keep a copy; otherwise the state dies
            // with this local and not-implemented is sent.
            MethodResult result(std::move(reply));
            MethodCall call;
            try {
                call = codec::guarded([&message] { return codec::decodeMethodCall(message); });
            } catch (const CodecException &e) {
                result.error(QStringLiteral("DECODE_ERR"), e.message());
                return;
            }
            handler(call, result);
        });
}

} // namespace engine
