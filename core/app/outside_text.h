#pragma once

#include <QString>
#include <QStringList>

// Text that comes from outside (backend answers, stored files) on its way into a log line or a
// message a user may see.
namespace kelvane {

inline const QString kRedacted = QStringLiteral("***REDACTED***");

// The most characters of outside text that one log line or message carries.
inline constexpr qsizetype kOutsideTextLimit = 500;

// Replaces the values of secret JSON keys (ikev2_password, deviceToken) in `text`, and every
// occurrence of the given known secrets, by "***REDACTED***".
QString redactSecrets(const QString &text, const QStringList &knownSecrets = {});

// `text` redacted as above and cut to kOutsideTextLimit characters, the cut marked with how much
// was left out. Redaction comes first, so a cut can never split a secret from its key.
QString outsideText(const QString &text, const QStringList &knownSecrets = {});

} // namespace kelvane
