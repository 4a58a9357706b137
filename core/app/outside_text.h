#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text that comes from outside (backend answers, stored files) on its way into a log line or a
// message a user may see. Secrets are found by meaning, never by how they happen to be spelled.
namespace kelvane {

inline const QString kRedacted = QStringLiteral("***REDACTED***");

// The most characters of outside text that one log line or message carries.
inline constexpr qsizetype kOutsideTextLimit = 500;

// Whether a text names a secret (a password, a token, a key, a cookie) anywhere: judged on its
// letters and digits alone, case and width ignored, after JSON, URL and HTML escapes are decoded,
// so "ikev2_password", "IKEv2-Password", "ikev2\u005fpassword" and "&#112;assword" all do. Asked
// of JSON keys, header names and texts that cannot be read as JSON.
bool mentionsSecret(QStringView text);

// An answer's body made fit for a log line or a message:
// - JSON read unambiguously (valid, not too deep, no key twice): the value under every key that
//   names a secret is replaced whole, whatever its type; the texts inside those values and
//   `knownSecrets` are hidden wherever else they appear (strings, keys, numbers); a string that
//   itself mentions a secret is hidden whole. The result is compact JSON.
// - any other body is shown as it is only when it mentions no secret; otherwise only its size.
// Then cut to kOutsideTextLimit. The secret texts found are appended to `found` when given, so
// that later lines can hide them too.
QString redactBody(const QByteArray &body, const QStringList &knownSecrets = {},
                   QStringList *found = nullptr);

// Text of any kind (a composed message, a header list): every occurrence of the given known
// secrets, and the value after any quoted key that names a secret (however it is escaped, and
// whole when it is an array or an object), by "***REDACTED***".
QString redactSecrets(const QString &text, const QStringList &knownSecrets = {});

// `text` redacted as above and cut to kOutsideTextLimit characters, the cut marked with how much
// was left out. Redaction comes first, so a cut can never split a secret from its key.
QString outsideText(const QString &text, const QStringList &knownSecrets = {});

} // namespace kelvane
