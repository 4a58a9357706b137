#pragma once

#include "engine/channels/encodable_value.h"

#include <QString>
#include <exception>

namespace engine {

// Base of every error the app raises. `toString()` is the text form a user may read;
// `typeName()` is what the debug log prints as the error's type.
class Error : public std::exception
{
public:
    explicit Error(QString message);
    const char *what() const noexcept override;
    const QString &message() const { return _message; }
    virtual QString typeName() const = 0;
    virtual QString toString() const = 0;

private:
    QString _message;
    QByteArray _what;
};

// A service's own error: "Exception: " followed by the message.
class KelvaneException : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("KelvaneException"); }
    QString toString() const override { return QStringLiteral("Exception: ") + message(); }
};

// An error reply of a method channel: code, message and details from the other side.
class PlatformException : public Error
{
public:
    PlatformException(QString code, QString message, EncodableValue details = {});
    const QString &code() const { return _code; }
    const EncodableValue &details() const { return _details; }
    QString typeName() const override { return QStringLiteral("PlatformException"); }
    QString toString() const override;

private:
    QString _code;
    EncodableValue _details;
};

// No handler on the other side, or the handler answered "not implemented".
class MissingPluginException : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("MissingPluginException"); }
    QString toString() const override;
};

// A wait that did not complete within its time limit.
class TimeoutException : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("TimeoutException"); }
    QString toString() const override { return QStringLiteral("TimeoutException: ") + message(); }
};

// A network failure: no route, refused, host not found, TLS failure.
class SocketException : public Error
{
public:
    SocketException(QString message, QString osError, QString address, int port);
    const QString &osError() const { return _osError; }
    const QString &address() const { return _address; }
    int port() const { return _port; }
    QString typeName() const override { return QStringLiteral("SocketException"); }
    QString toString() const override;

private:
    QString _osError;
    QString _address;
    int _port;
};

// Text that is not in the expected format: bad JSON, a malformed URL, undecodable bytes.
class FormatException : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("FormatException"); }
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
};

// A value of the wrong type where another was expected.
class TypeError : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("TypeError"); }
    QString toString() const override { return message(); }
};

// An argument outside what an operation accepts.
class ArgumentError : public Error
{
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("ArgumentError"); }
    QString toString() const override
    {
        return QStringLiteral("Invalid argument(s): ") + message();
    }
};

// Text form of any exception, for log lines and user messages.
QString describeError(const std::exception &e);
QString errorTypeName(const std::exception &e);

} // namespace engine
