#include "core/app/outside_text.h"

#include "core/services/json_fields.h"
#include "engine/errors.h"

#include <algorithm>
#include <array>

namespace kelvane {
namespace {

// Parts of the names of secrets, in the normalised form of normalised(): lower case, letters and
// digits only. "apikey" covers X-API-Key, "token" the device token, "password" the tunnel's.
const std::array<QLatin1StringView, 10> kSecretNameParts {
    QLatin1StringView("password"),   QLatin1StringView("passwd"),
    QLatin1StringView("passphrase"), QLatin1StringView("pwd"),
    QLatin1StringView("secret"),     QLatin1StringView("token"),
    QLatin1StringView("apikey"),     QLatin1StringView("authorization"),
    QLatin1StringView("cookie"),     QLatin1StringView("credential"),
};

// Escapes are decoded this many times over, so that "%2570" (an escaped escape) is seen too.
constexpr int kDecodeRounds = 3;

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The number written with `digits` hexadecimal digits at `at`, or -1.
int hexAt(QStringView text, qsizetype at, int digits)
{
    if (at + digits > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// One round of decoding the escapes that can hide a name: \uXXXX, \xXX, %XX, &#NN; and &#xHH;.
// Other backslash escapes and named HTML entities become a blank, so that their letters do not
// join the name's (normalised() then drops the blank).
QString decodeEscapes(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar kind = text[i + 1];
            if (kind == u'u') {
                if (const int value = hexAt(text, i + 2, 4); value >= 0) {
                    out += QChar(char16_t(value));
                    i += 6;
                    continue;
                }
            } else if (kind == u'x') {
                if (const int value = hexAt(text, i + 2, 2); value >= 0) {
                    out += QChar(char16_t(value));
                    i += 4;
                    continue;
                }
            }
            out += u' ';
            i += 2;
            continue;
        }
        if (c == u'%') {
            if (const int value = hexAt(text, i + 1, 2); value >= 0) {
                out += QChar(char16_t(value));
                i += 3;
                continue;
            }
        }
        if (c == u'&') {
            const qsizetype end = text.indexOf(u';', i);
            constexpr qsizetype kLongestEntity = 10;
            if (end > i && end - i <= kLongestEntity) {
                const QStringView entity = text.sliced(i + 1, end - i - 1);
                bool ok = false;
                uint value = 0;
                if (entity.startsWith(u"#x") || entity.startsWith(u"#X"))
                    value = entity.sliced(2).toUInt(&ok, 16);
                else if (entity.startsWith(u'#'))
                    value = entity.sliced(1).toUInt(&ok, 10);
                if (ok && value > 0 && value < 0x10000)
                    out += QChar(char16_t(value));
                else
                    out += u' ';
                i = end + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// Lower case, compatibility forms folded (full-width letters), letters and digits only.
QString normalised(const QString &text)
{
    const QString folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded) {
        if (c.isLetterOrNumber())
            out += c;
    }
    return out;
}

QString cut(QString out)
{
    if (out.size() > kOutsideTextLimit) {
        qsizetype keep = kOutsideTextLimit;
        if (out.at(keep - 1).isHighSurrogate())
            --keep; // never half a character
        const qsizetype omitted = out.size() - keep;
        out.truncate(keep);
        out += QStringLiteral("... (%1 more characters)").arg(omitted);
    }
    return out;
}

// Longest first, so that a secret inside a longer one cannot leave the longer one's rest behind.
QStringList usable(QStringList secrets)
{
    secrets.removeAll(QString());
    secrets.removeDuplicates();
    std::sort(secrets.begin(), secrets.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return secrets;
}

QString hideKnown(QString text, const QStringList &secrets)
{
    // One secret's placeholder can complete another secret with the text around it: go round
    // again, and give up on the text when that does not end it.
    constexpr int kRounds = 3;
    const auto holdsOne = [&]() {
        return std::any_of(secrets.cbegin(), secrets.cend(),
                           [&](const QString &secret) { return text.contains(secret); });
    };
    for (int round = 0; round < kRounds && holdsOne(); ++round) {
        for (const QString &secret : secrets)
            text.replace(secret, kRedacted);
    }
    return holdsOne() ? kRedacted : text;
}

QString textOf(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Every text a secret value carries: a string itself, a number or a boolean as written, the
// elements of an array and the values of an object.
void collectTexts(const json &value, QStringList &texts)
{
    if (value.is_array() || value.is_object()) {
        for (const auto &element : value)
            collectTexts(element, texts);
    } else if (!value.is_null()) {
        texts << jsonToText(value);
    }
}

void collectSecretValues(const json &value, QStringList &texts)
{
    if (value.is_object()) {
        for (const auto &item : value.items()) {
            if (mentionsSecret(textOf(item.key())))
                collectTexts(item.value(), texts);
            else
                collectSecretValues(item.value(), texts);
        }
    } else if (value.is_array()) {
        for (const auto &element : value)
            collectSecretValues(element, texts);
    }
}

json scrubbed(const json &value, const QStringList &secrets)
{
    const std::string redacted = kRedacted.toStdString();
    switch (value.type()) {
    case json::value_t::object: {
        json out = json::object();
        for (const auto &item : value.items()) {
            const QString key = textOf(item.key());
            json &slot = out[hideKnown(key, secrets).toStdString()];
            slot = mentionsSecret(key) ? json(redacted) : scrubbed(item.value(), secrets);
        }
        return out;
    }
    case json::value_t::array: {
        json out = json::array();
        for (const auto &element : value)
            out.push_back(scrubbed(element, secrets));
        return out;
    }
    case json::value_t::string: {
        const QString text = textOf(value.get_ref<const std::string &>());
        if (mentionsSecret(text))
            return redacted;
        return hideKnown(text, secrets).toStdString();
    }
    case json::value_t::null:
        return value;
    default: {
        const QString text = jsonToText(value);
        const bool holdsSecret = std::any_of(secrets.cbegin(), secrets.cend(),
                                             [&](const QString &s) { return text.contains(s); });
        return holdsSecret ? json(redacted) : value;
    }
    }
}

qsizetype endOfString(QStringView text, qsizetype quote)
{
    for (qsizetype i = quote + 1; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u'"')
            return i + 1;
    }
    return text.size();
}

// Where the JSON-like value starting at `at` ends: a string, a bracketed array or object (to its
// matching bracket, or the end of a cut-off text), or a bare word.
qsizetype endOfValue(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return text.size();
    const QChar first = text[at];
    if (first == u'"')
        return endOfString(text, at);
    if (first == u'[' || first == u'{') {
        int depth = 0;
        for (qsizetype i = at; i < text.size();) {
            const QChar c = text[i];
            if (c == u'"') {
                i = endOfString(text, i);
                continue;
            }
            if (c == u'[' || c == u'{') {
                ++depth;
            } else if (c == u']' || c == u'}') {
                if (--depth == 0)
                    return i + 1;
            }
            ++i;
        }
        return text.size();
    }
    qsizetype i = at;
    while (i < text.size() && !QStringView(u",}] \t\r\n").contains(text[i]))
        ++i;
    return i;
}

qsizetype skipBlanks(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at].isSpace())
        ++at;
    return at;
}

// Every `"key": value` whose key names a secret, with the value replaced whole.
QString redactQuotedPairs(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'"') {
            out += text[i++];
            continue;
        }
        const qsizetype keyEnd = endOfString(text, i);
        const qsizetype colon = skipBlanks(text, keyEnd);
        if (colon < text.size() && text[colon] == u':' &&
            mentionsSecret(text.sliced(i + 1, std::max<qsizetype>(keyEnd - i - 2, 0)))) {
            const qsizetype value = skipBlanks(text, colon + 1);
            out += text.sliced(i, value - i);
            out += QLatin1Char('"') + kRedacted + QLatin1Char('"');
            i = endOfValue(text, value);
            continue;
        }
        out += text.sliced(i, keyEnd - i);
        i = keyEnd;
    }
    return out;
}

} // namespace

bool mentionsSecret(QStringView text)
{
    QString decoded = text.toString();
    for (int round = 0; round < kDecodeRounds; ++round) {
        QString next = decodeEscapes(decoded);
        if (next == decoded)
            break;
        decoded = std::move(next);
    }
    const QString name = normalised(decoded);
    return std::any_of(kSecretNameParts.cbegin(), kSecretNameParts.cend(),
                       [&](QLatin1StringView part) { return name.contains(part); });
}

QString redactBody(const QByteArray &body, const QStringList &knownSecrets, QStringList *found)
{
    json value;
    try {
        value = parseJsonUniqueKeys(body);
    } catch (const engine::Error &) {
        // Without a reading of its structure nobody can tell which part is a secret: the body is
        // shown only when it names none (an HTML error page, "Bad Gateway").
        const QString text = QString::fromUtf8(body);
        if (mentionsSecret(text))
            return QStringLiteral("(%1 bytes withheld: not readable as JSON, and they name a "
                                  "secret)")
                .arg(body.size());
        return cut(hideKnown(text, usable(knownSecrets)));
    }
    QStringList foundHere;
    collectSecretValues(value, foundHere);
    if (found)
        *found += foundHere;
    const QStringList secrets = usable(knownSecrets + foundHere);
    return cut(QString::fromUtf8(encodeJson(scrubbed(value, secrets))));
}

QString redactSecrets(const QString &text, const QStringList &knownSecrets)
{
    return redactQuotedPairs(hideKnown(text, usable(knownSecrets)));
}

QString outsideText(const QString &text, const QStringList &knownSecrets)
{
    return cut(redactSecrets(text, knownSecrets));
}

} // namespace kelvane
