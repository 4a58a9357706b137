#pragma once

#include <QString>
#include <QStringList>

namespace kelvane {

inline const QString kRedacted = QStringLiteral("***REDACTED***");

// Replaces the values of secret JSON keys (ikev2_password, deviceToken) in `text`, and every
// occurrence of the given known secrets, by "***REDACTED***".
QString redactSecrets(const QString &text, const QStringList &knownSecrets = {});

} // namespace kelvane
