#pragma once

#include "engine/channels/encodable_value.h"
#include "engine/errors.h"

#include <QByteArray>
#include <optional>

namespace engine {

// Binary codec of the message channels.
//
// Value layout: one type byte, then the payload. Multi-byte numbers are little-endian.
//
//   type  value        payload
//   0x00  null         —
//   0x01  true         —
//   0x02  false        —
//   0x03  int64        8 bytes, two's complement
//   0x04  double       8 bytes, IEEE 754 binary64
//   0x05  text         size, then that many bytes of UTF-8
//   0x06  byte string  size, then that many bytes
//   0x07  list         size (element count), then each element as a value
//   0x08  map          size (entry count), then per entry: the key as a text value (type 0x05
//                      included), then the value; entries keep their order
//
// Size: one byte 0..253 is the size itself; 254 is followed by a uint16 size; 255 by a uint32.
//
// Envelopes:
//   method call      the method name as a text value, then the argument value
//   success reply    0x00, then the result value
//   error reply      0x01, then code (text value), message (text value or null), details (value)
//   not-implemented  an empty message (zero bytes)
//   event            0x00, then the event value
//   error event      0x01, then code, message, details as in an error reply
//   end of stream    an empty message (zero bytes)
//
// Decoding never trusts a size: a size larger than the bytes that remain, an unknown type
// byte, truncated data, trailing bytes or nesting deeper than kMaxDepth fail with
// CodecException before anything is allocated for them.

class CodecException : public FormatException
{
public:
    using FormatException::FormatException;
    QString typeName() const override { return QStringLiteral("CodecException"); }
};

struct MethodCall
{
    QString method;
    EncodableValue arguments;
};

// One decoded reply or event envelope.
struct Envelope
{
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    EncodableValue value; // success value
    QString errorCode;
    QString errorMessage;
    EncodableValue errorDetails;
};

namespace codec {

inline constexpr int kMaxDepth = 64;

QByteArray encode(const EncodableValue &value);
EncodableValue decode(const QByteArray &bytes); // throws CodecException

QByteArray encodeMethodCall(const MethodCall &call);
MethodCall decodeMethodCall(const QByteArray &bytes);

QByteArray encodeSuccess(const EncodableValue &value);
QByteArray encodeError(const QString &code, const QString &message,
                       const EncodableValue &details = {});
inline QByteArray encodeNotImplemented()
{
    return {};
}
// Replies and events share the layout; an empty message is "not implemented" for a reply and
// "end of stream" for an event.
Envelope decodeEnvelope(const QByteArray &bytes);

// Runs a decode and turns whatever it raises into CodecException: a message from the other
// side that cannot be decoded, for whatever reason (running out of memory included), is a
// decode error, never an exception that escapes a channel.
template<typename Decode>
auto guarded(Decode &&decode) -> decltype(decode())
{
    try {
        return decode();
    } catch (const CodecException &) {
        throw;
    } catch (const std::exception &e) {
        throw CodecException(
            QStringLiteral("undecodable message: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        throw CodecException(QStringLiteral("undecodable message"));
    }
}

} // namespace codec
} // namespace engine
