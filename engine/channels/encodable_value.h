#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
// A map with text keys that keeps the order in which keys were inserted: peers rely on the
// order of some argument maps.
using EncodableMap = std::vector<std::pair<QString, EncodableValue>>;

// A value that the channels carry: null, booleans, 64-bit integers, doubles, UTF-8 texts,
// byte strings, lists and maps with text keys.
class EncodableValue
{
public:
    using Variant = std::variant<std::monostate, bool, std::int64_t, double, QString, QByteArray,
                                 EncodableList, EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) { }
    EncodableValue(bool v) : _v(v) { }
    EncodableValue(int v) : _v(std::int64_t(v)) { }
    EncodableValue(std::int64_t v) : _v(v) { }
    EncodableValue(double v) : _v(v) { }
    EncodableValue(const char *utf8) : _v(QString::fromUtf8(utf8)) { }
    EncodableValue(QString v) : _v(std::move(v)) { }
    EncodableValue(QByteArray v) : _v(std::move(v)) { }
    EncodableValue(EncodableList v) : _v(std::move(v)) { }
    EncodableValue(EncodableMap v) : _v(std::move(v)) { }

    bool isNull() const { return std::holds_alternative<std::monostate>(_v); }
    bool isBool() const { return std::holds_alternative<bool>(_v); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(_v); }
    bool isDouble() const { return std::holds_alternative<double>(_v); }
    bool isString() const { return std::holds_alternative<QString>(_v); }
    bool isBytes() const { return std::holds_alternative<QByteArray>(_v); }
    bool isList() const { return std::holds_alternative<EncodableList>(_v); }
    bool isMap() const { return std::holds_alternative<EncodableMap>(_v); }

    bool toBool() const { return std::get<bool>(_v); }
    std::int64_t toInt() const { return std::get<std::int64_t>(_v); }
    double toDouble() const { return std::get<double>(_v); }
    const QString &toString() const { return std::get<QString>(_v); }
    const QByteArray &toBytes() const { return std::get<QByteArray>(_v); }
    const EncodableList &toList() const { return std::get<EncodableList>(_v); }
    const EncodableMap &toMap() const { return std::get<EncodableMap>(_v); }

    // The value under `key` of a map value, or nullptr when this is no map or has no such key.
    const EncodableValue *find(const QString &key) const;

    const Variant &variant() const { return _v; }
    bool operator==(const EncodableValue &other) const { return _v == other._v; }

    // A readable rendering for logs and test failures ("null", "[1, a]", "{k: v}").
    QString toDebugString() const;

private:
    Variant _v;
};

} // namespace engine
