#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The app's self-made identities: created once, kept in a file of the documents directory,
// cached in memory by their owners.
namespace kelvane::identities {

inline const QString kUserIdFile = QStringLiteral("kelvane_user_id.txt");
inline const QString kDeviceTokenFile = QStringLiteral("kelvane_device_token.txt");
inline const QString kUserPhoneFile = QStringLiteral("kelvane_user_phone.txt");
inline const QString kAiUserIdFile = QStringLiteral("kelvane_ai_user_id.txt");

enum class Kind {
    UserId, // "usr_" + milliseconds since the epoch + "_" + 0..99998
    DeviceToken, // "dtok_" + 48 lowercase hex digits: 24 bytes of the system's secure generator
    AiUserId, // "usr_" + milliseconds + "_" + 100000..999998 (always six digits)
};

QString newUserId();
QString newDeviceToken();
QString newAiUserId();

// Whether `text` has the form of that identity. Stored text of any other form (a hand edit, a
// damaged file, line breaks that would end a header) is not used.
bool isWellFormed(Kind kind, const QString &text);

// Cache → file → a new identity of the kind. A new identity is written to the file when the
// file is missing or holds no well-formed identity; a file that cannot be read (not a regular
// file, too big, no permission) is left as it is. When the file cannot be read or written, the
// new identity serves for the rest of the run only. Every identity is made the same way, so
// none is ever derived from the clock alone.
QCoro::Task<QString> loadOrCreate(QString &cache, Kind kind);

// The trimmed content of a text file when not empty; nothing when missing, empty or unreadable.
std::optional<QString> readOptionalText(const QString &fileName);

} // namespace kelvane::identities
