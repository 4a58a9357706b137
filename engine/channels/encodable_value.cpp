/*
 * Looks up map entries and renders values as text. The rendering visits the variant and calls
 * itself for the items of lists and maps, so nested values come out in one string.
 */
#include "engine/channels/encodable_value.h"

#include <QStringList>

namespace engine {

const EncodableValue *EncodableValue::find(const QString &key) const
{
    // Must come first: toMap() uses std::get, which throws std::bad_variant_access for any other
    // type.
    if (!isMap())
        return nullptr;
    // A linear scan in insertion order, so with duplicate keys the first entry wins. Binding by
    // reference makes the returned pointer refer to the stored entry; it is valid only while this
    // map stays unchanged.
    for (const auto &[k, v] : toMap()) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

QString EncodableValue::toDebugString() const
{
    struct Visitor
    {
        QString operator()(std::monostate) const { return QStringLiteral("null"); }
        QString operator()(bool v) const
        {
            return v ? QStringLiteral("true") : QStringLiteral("false");
        }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        QString operator()(double v) const { return QString::number(v); }
        // Texts are not quoted, so the text "1" and the integer 1 render alike.
        QString operator()(const QString &v) const { return v; }
        QString operator()(const QByteArray &v) const
        {
            return QStringLiteral("<%1 bytes>").arg(v.size());
        }
        QString operator()(const EncodableList &v) const
        {
            QStringList parts;
            for (const auto &item : v)
                parts << item.toDebugString();
            return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        QString operator()(const EncodableMap &v) const
        {
            QStringList parts;
            for (const auto &[k, item] : v)
                parts << k + QStringLiteral(": ") + item.toDebugString();
            return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
    };
    return std::visit(Visitor {}, _v);
}

} // namespace engine
