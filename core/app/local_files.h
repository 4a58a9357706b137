#pragma once

#include "core/app/file_error.h"

#include <QByteArray>
#include <QString>
#include <optional>

// core's files, directly in the documents directory. Every write replaces the whole file
// atomically (a crash mid-write never leaves a torn file) and leaves it readable by the user
// only; a missing file means nothing stored yet. Failures raise FileSystemException; callers
// turn them into their fallbacks.
namespace kelvane::local_files {

// Limits of what a read takes in. A file beyond its limit, or anything but a regular file in
// its place (a FIFO, a device, a directory), is unreadable: its reader's fallback applies.
inline constexpr qint64 kMaxIdentityBytes = 4 * 1024; // an id, a token, a phone number
inline constexpr qint64 kMaxRecordBytes = 64 * 1024; // a small record such as the session
inline constexpr qint64 kMaxListBytes = 8 * 1024 * 1024; // state that grows with the user's lists

// documents directory + "/" + name; raises when the directory is not available.
QString pathOf(const QString &fileName);

// The whole content, or nothing when the file does not exist.
std::optional<QByteArray> read(const QString &fileName, qint64 maxBytes);

// The content read as UTF-8 and trimmed; nothing when the file does not exist.
std::optional<QString> readTrimmedText(const QString &fileName, qint64 maxBytes);

// Replaces the file at its name (a link there is replaced too; its target is never written).
void write(const QString &fileName, const QByteArray &content);

// Deletes the file when it exists.
void remove(const QString &fileName);

} // namespace kelvane::local_files
