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

// How many unreadable versions of one file are kept beside it, the newest.
inline constexpr int kMaxDamagedCopies = 3;
// What a kept unreadable version is called: the file's name, this and the time it was kept.
inline constexpr char kDamagedInfix[] = ".damaged-";

// documents directory + "/" + name; raises when the directory is not available.
QString pathOf(const QString &fileName);

// The whole content, or nothing when the file does not exist. A file that exists but cannot be
// read is marked damaged (see markDamaged).
std::optional<QByteArray> read(const QString &fileName, qint64 maxBytes);

// The reader could not use the file's content. Before the next write or remove replaces it, it
// is renamed beside itself (name + kDamagedInfix + UTC time), so the user's data survives a
// damaged file; only the kMaxDamagedCopies newest are kept, and a debug line says so. Only a
// regular file that is not empty is kept: a FIFO or a directory in its place, or an empty file,
// holds nothing of the user's.
void markDamaged(const QString &fileName);

// The content read as UTF-8 and trimmed; nothing when the file does not exist.
std::optional<QString> readTrimmedText(const QString &fileName, qint64 maxBytes);

// Replaces the file at its name (a link there is replaced too; its target is never written),
// keeping it first when it is marked damaged.
void write(const QString &fileName, const QByteArray &content);

// Deletes the file when it exists, keeping it first when it is marked damaged.
void remove(const QString &fileName);

} // namespace kelvane::local_files
