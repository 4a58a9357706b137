#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The app's self-made identities: created once, kept in a file of the documents directory,
// cached in memory by their owners.
namespace kelvane::identities {

inline const QString kUserIdFile = QStringLiteral("kelvane_user_id.txt");
inline const QString kDeviceTokenFile = QStringLiteral("kelvane_device_token.txt");
inline const QString kUserPhoneFile = QStringLiteral("kelvane_user_phone.txt");
inline const QString kAiUserIdFile = QStringLiteral("kelvane_ai_user_id.txt");

// "usr_" + milliseconds since the epoch + "_" + 0..99998.
QString newUserId();
// "dtok_" + 48 lowercase hex digits from the system's cryptographically secure generator.
QString newDeviceToken();
// "usr_" + milliseconds + "_" + 100000..999998 (always six digits).
QString newAiUserId();

struct IdentityRecipe
{
    QString fileName;
    std::function<bool(const QString &stored)> accept; // is the trimmed stored text usable?
    std::function<QString()> create; // a fresh identity
    std::function<QString()> fallback; // when the file system fails
};

// Cache → file → new identity written to the file; on any file failure the recipe's fallback,
// which is kept in the cache for the rest of the run and never written.
QCoro::Task<QString> loadOrCreate(QString &cache, IdentityRecipe recipe);

// The trimmed content of a text file when not empty; nothing when missing, empty or unreadable.
std::optional<QString> readOptionalText(const QString &fileName);

} // namespace kelvane::identities
