#pragma once

#include "engine/channels/binary_messenger.h"
#include "engine/channels/codec.h"

#include <QCoroTask>
#include <functional>
#include <memory>

namespace engine {

// The answer to one method call. Copyable; the first answer given counts, later ones are
// ignored. Dropping every copy unanswered sends the not-implemented reply, so a caller never
// waits for a handler that forgot it.
class MethodResult
{
public:
    explicit MethodResult(BinaryMessenger::BinaryReply reply);
    void success(const EncodableValue &value = {}) const;
    void error(const QString &code, const QString &message,
               const EncodableValue &details = {}) const;
    void notImplemented() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

using MethodCallHandler = std::function<void(const MethodCall &call, const MethodResult &result)>;

// A named request/reply channel.
//  - invokeMethod: a success reply gives its value; an error reply raises PlatformException; a
//    not-implemented reply or a channel nobody handles raises MissingPluginException; bytes that
//    cannot be decoded raise CodecException.
class MethodChannel
{
public:
    MethodChannel(BinaryMessenger *messenger, QString name);

    const QString &name() const { return _name; }
    QCoro::Task<EncodableValue> invokeMethod(QString method, EncodableValue arguments = {}) const;
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    BinaryMessenger *_messenger;
    QString _name;
};

} // namespace engine
