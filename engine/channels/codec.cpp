/*
 * Turns EncodableValue trees into bytes and back, and wraps them as method calls and reply
 * envelopes. Each value is a type byte followed by its payload; writeValue and Reader::value
 * recurse in step over lists and maps, so a change to the layout on one side needs the same change
 * on the other. Numbers are little-endian whatever the machine. Reader moves one position forward
 * through the bytes and throws CodecException on malformed input; expectEnd() then makes leftover
 * bytes an error too.
 */
#include "engine/channels/codec.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace engine::codec {
namespace {

enum Tag : quint8 {
    TagNull = 0x00,
    TagTrue = 0x01,
    TagFalse = 0x02,
    TagInt = 0x03,
    TagDouble = 0x04,
    TagString = 0x05,
    TagBytes = 0x06,
    TagList = 0x07,
    TagMap = 0x08,
};

constexpr quint8 kSize16 = 254;
constexpr quint8 kSize32 = 255;

// Writes the shortest form that fits: 253 takes one byte, 254 becomes the bytes 254, 254, 0, and
// 300 (0x012C) becomes 254, 0x2C, 0x01.
void writeSize(QByteArray &out, quint32 size)
{
    if (size < kSize16) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(kSize16));
        uchar buf[2];
        qToLittleEndian<quint16>(quint16(size), buf);
        out.append(reinterpret_cast<const char *>(buf), 2);
    } else {
        out.append(char(kSize32));
        uchar buf[4];
        qToLittleEndian<quint32>(size, buf);
        out.append(reinterpret_cast<const char *>(buf), 4);
    }
}

void writeString(QByteArray &out, const QString &s)
{
    // The size counts UTF-8 bytes, not QString's UTF-16 units, so the conversion comes first: a
    // precomposed "é" has size 2.
    const QByteArray utf8 = s.toUtf8();
    out.append(char(TagString));
    writeSize(out, quint32(utf8.size()));
    out.append(utf8);
}

void writeValue(QByteArray &out, const EncodableValue &value)
{
    const auto &v = value.variant();
    if (std::holds_alternative<std::monostate>(v)) {
        out.append(char(TagNull));
    } else if (auto *b = std::get_if<bool>(&v)) {
        out.append(char(*b ? TagTrue : TagFalse));
    } else if (auto *i = std::get_if<std::int64_t>(&v)) {
        out.append(char(TagInt));
        uchar buf[8];
        qToLittleEndian<qint64>(*i, buf);
        out.append(reinterpret_cast<const char *>(buf), 8);
    } else if (auto *d = std::get_if<double>(&v)) {
        out.append(char(TagDouble));
        quint64 bits;
        // Copies the bit pattern into an integer so the byte order can be set without changing the
        // value, -0.0 included.
        std::memcpy(&bits, d, sizeof bits);
        uchar buf[8];
        qToLittleEndian<quint64>(bits, buf);
        out.append(reinterpret_cast<const char *>(buf), 8);
    } else if (auto *s = std::get_if<QString>(&v)) {
        writeString(out, *s);
    } else if (auto *bytes = std::get_if<QByteArray>(&v)) {
        out.append(char(TagBytes));
        writeSize(out, quint32(bytes->size()));
        out.append(*bytes);
    } else if (auto *list = std::get_if<EncodableList>(&v)) {
        out.append(char(TagList));
        writeSize(out, quint32(list->size()));
        for (const auto &item : *list)
            writeValue(out, item);
    } else if (auto *map = std::get_if<EncodableMap>(&v)) {
        out.append(char(TagMap));
        writeSize(out, quint32(map->size()));
        for (const auto &[key, item] : *map) {
            writeString(out, key);
            writeValue(out, item);
        }
    }
}

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : _data(bytes) { }

    bool atEnd() const { return _pos == _data.size(); }
    qsizetype remaining() const { return _data.size() - _pos; }

    quint8 byte()
    {
        need(1);
        return quint8(_data[_pos++]);
    }

    quint32 size()
    {
        // A longer form is accepted for a small size too: the bytes 254, 5, 0 read as 5.
        const quint8 first = byte();
        if (first < kSize16)
            return first;
        if (first == kSize16) {
            need(2);
            const auto v = qFromLittleEndian<quint16>(_data.constData() + _pos);
            _pos += 2;
            return v;
        }
        need(4);
        const auto v = qFromLittleEndian<quint32>(_data.constData() + _pos);
        _pos += 4;
        return v;
    }

    QByteArray take(quint32 n)
    {
        // Checked first because mid() would quietly return fewer bytes than asked for.
        need(n);
        QByteArray out = _data.mid(_pos, qsizetype(n));
        _pos += qsizetype(n);
        return out;
    }

    // `perItem` is the fewest bytes one item can occupy. The items still owed by every open
    // list and map are counted together (`_owed`), so a count must fit in what the rest of the
    // message can hold besides them: nested collections that each claim the whole rest are
    // rejected before anything is reserved, and all reservations together stay within the
    // message's own size.
    quint32 count(qsizetype perItem)
    {
        // For example, a list claims 4 items with 10 bytes left, so 4 are owed. Its first item
        // begins (3 owed) and is a list whose tag and size take 2 bytes, leaving 8. Only 8 - 3 = 5
        // are free, so an inner claim of 6 items is rejected.
        const quint32 n = size();
        const qsizetype free = remaining() - _owed;
        // Dividing avoids overflow from an unchecked n. The free count turns negative when an item
        // has eaten into bytes owed to later ones; then even an empty collection is refused, as
        // the message cannot hold the rest.
        if (free < 0 || qsizetype(n) > free / perItem)
            throw CodecException(QStringLiteral("collection size %1 exceeds the remaining %2 bytes")
                                     .arg(n)
                                     .arg(std::max<qsizetype>(free, 0)));
        _owed += qsizetype(n) * perItem;
        return n;
    }

    // One item of a collection begins: the bytes promised for it are now read for real.
    void beginItem(qsizetype perItem) { _owed -= perItem; }

    QString text()
    {
        const quint32 n = size();
        const QByteArray utf8 = take(n);
        return QString::fromUtf8(utf8);
    }

    EncodableValue value(int depth)
    {
        // The outermost value has depth 0 and a depth of exactly kMaxDepth is still accepted; the
        // limit bounds the recursion a message can cause.
        if (depth > kMaxDepth)
            throw CodecException(QStringLiteral("nesting deeper than %1").arg(kMaxDepth));
        const quint8 tag = byte();
        switch (tag) {
        case TagNull:
            return {};
        case TagTrue:
            return true;
        case TagFalse:
            return false;
        case TagInt: {
            need(8);
            const auto v = qFromLittleEndian<qint64>(_data.constData() + _pos);
            _pos += 8;
            return std::int64_t(v);
        }
        case TagDouble: {
            need(8);
            const auto bits = qFromLittleEndian<quint64>(_data.constData() + _pos);
            _pos += 8;
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case TagString:
            return text();
        case TagBytes:
            return take(size());
        case TagList: {
            const quint32 n = count(kMinListItemBytes);
            EncodableList list;
            list.reserve(n);
            for (quint32 i = 0; i < n; ++i) {
                // Must come before the item is read: otherwise its own bytes would still count as
                // owed, and a nested collection would see too little room.
                beginItem(kMinListItemBytes);
                list.push_back(value(depth + 1));
            }
            return list;
        }
        case TagMap: {
            const quint32 n = count(kMinMapEntryBytes);
            EncodableMap map;
            map.reserve(n);
            for (quint32 i = 0; i < n; ++i) {
                beginItem(kMinMapEntryBytes);
                // The key's tag is consumed here because text() starts at the size.
                if (byte() != TagString)
                    throw CodecException(QStringLiteral("map key is not a text"));
                QString key = text();
                // Entries are appended in message order; a repeated key is neither merged nor
                // rejected here.
                map.emplace_back(std::move(key), value(depth + 1));
            }
            return map;
        }
        default:
            throw CodecException(
                QStringLiteral("unknown type byte 0x%1").arg(tag, 2, 16, QLatin1Char('0')));
        }
    }

    void expectEnd() const
    {
        if (!atEnd())
            throw CodecException(QStringLiteral("%1 trailing bytes").arg(remaining()));
    }

private:
    void need(quint64 n) const
    {
        // The position advances only after this check, so remaining() cannot be negative and the
        // unsigned comparison holds.
        if (n > quint64(remaining()))
            throw CodecException(QStringLiteral("truncated message: %1 bytes needed, %2 left")
                                     .arg(n)
                                     .arg(remaining()));
    }

    static constexpr qsizetype kMinListItemBytes = 1; // a type byte
    // The shortest entry is an empty key with a null value: 05 00 00.
    static constexpr qsizetype kMinMapEntryBytes = 3; // key tag, key size, value tag

    const QByteArray &_data;
    qsizetype _pos = 0;
    qsizetype _owed = 0;
};

QString optionalText(const EncodableValue &v, const char *what)
{
    if (v.isNull())
        return {};
    if (!v.isString())
        throw CodecException(QStringLiteral("%1 is not a text").arg(QLatin1String(what)));
    return v.toString();
}

} // namespace

QByteArray encode(const EncodableValue &value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

EncodableValue decode(const QByteArray &bytes)
{
    Reader reader(bytes);
    EncodableValue v = reader.value(0);
    reader.expectEnd();
    return v;
}

QByteArray encodeMethodCall(const MethodCall &call)
{
    QByteArray out;
    // Method and arguments are two values back to back with no list around them, so
    // decodeMethodCall reads two values, each starting at depth 0.
    writeString(out, call.method);
    writeValue(out, call.arguments);
    return out;
}

MethodCall decodeMethodCall(const QByteArray &bytes)
{
    Reader reader(bytes);
    EncodableValue method = reader.value(0);
    if (!method.isString())
        throw CodecException(QStringLiteral("method name is not a text"));
    EncodableValue args = reader.value(0);
    reader.expectEnd();
    return {method.toString(), std::move(args)};
}

QByteArray encodeSuccess(const EncodableValue &value)
{
    QByteArray out;
    // This leading byte tells success (0) from error (1) and is not a type tag:
    // encodeSuccess(true) gives 00 01.
    out.append(char(0));
    writeValue(out, value);
    return out;
}

QByteArray encodeError(const QString &code, const QString &message, const EncodableValue &details)
{
    QByteArray out;
    out.append(char(1));
    writeString(out, code);
    writeString(out, message);
    writeValue(out, details);
    return out;
}

Envelope decodeEnvelope(const QByteArray &bytes)
{
    Envelope env;
    // An empty reply means nobody handled the message; it returns the envelope in its default
    // state, where byte() would throw.
    if (bytes.isEmpty())
        return env;
    Reader reader(bytes);
    const quint8 kind = reader.byte();
    if (kind == 0) {
        env.kind = Envelope::Kind::Success;
        env.value = reader.value(0);
    } else if (kind == 1) {
        env.kind = Envelope::Kind::Error;
        const EncodableValue code = reader.value(0);
        if (!code.isString())
            throw CodecException(QStringLiteral("error code is not a text"));
        env.errorCode = code.toString();
        // The message may be null and then becomes a null QString, while the code must be text.
        env.errorMessage = optionalText(reader.value(0), "error message");
        env.errorDetails = reader.value(0);
    } else {
        throw CodecException(QStringLiteral("unknown envelope kind %1").arg(kind));
    }
    reader.expectEnd();
    return env;
}

} // namespace engine::codec
