/*
 * Builds the text forms of the app's errors and gives log code one way to describe any
 * std::exception. Errors derived from Error answer through their virtual methods; others fall back
 * to what().
 */
#include "engine/errors.h"

namespace engine {

// _message is declared before _what, so the UTF-8 copy is made from the text already moved in.
// Keeping that copy lets what() return a pointer that lives as long as the error.
Error::Error(QString message) : _message(std::move(message)), _what(_message.toUtf8()) { }

const char *Error::what() const noexcept
{
    return _what.constData();
}

PlatformException::PlatformException(QString code, QString message, EncodableValue details)
    : Error(std::move(message)), _code(std::move(code)), _details(std::move(details))
{
}

QString PlatformException::toString() const
{
    // One arg() call with three strings fills all places in a single pass, so a "%2" inside the
    // message stays as it is.
    return QStringLiteral("PlatformException(%1, %2, %3, null)")
        .arg(_code, message(), _details.toDebugString());
}

QString MissingPluginException::toString() const
{
    return QStringLiteral("MissingPluginException(%1)").arg(message());
}

SocketException::SocketException(QString message, QString osError, QString address, int port)
    : Error(std::move(message)),
      _osError(std::move(osError)),
      _address(std::move(address)),
      _port(port)
{
}

QString SocketException::toString() const
{
    return QStringLiteral("SocketException: %1 (OS Error: %2), address = %3, port = %4")
        .arg(message(), _osError, _address)
        .arg(_port);
}

QString describeError(const std::exception &e)
{
    if (auto *error = dynamic_cast<const Error *>(&e))
        return error->toString();
    return QString::fromUtf8(e.what());
}

QString errorTypeName(const std::exception &e)
{
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing; a
    // std::runtime_error is thus named "std::exception".
    if (auto *error = dynamic_cast<const Error *>(&e))
        return error->typeName();
    return QStringLiteral("std::exception");
}

} // namespace engine
