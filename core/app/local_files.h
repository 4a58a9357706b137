#pragma once

#include "core/app/file_error.h"

#include <QByteArray>
#include <QString>
#include <optional>

// core's files, directly in the documents directory. Every write replaces the whole file
// atomically (a crash mid-write never leaves a torn file); a missing file means nothing stored
// yet. Failures raise FileSystemException; callers turn them into their fallbacks.
namespace kelvane::local_files {

// documents directory + "/" + name; raises when the directory is not available.
QString pathOf(const QString &fileName);

// The whole content, or nothing when the file does not exist.
std::optional<QByteArray> read(const QString &fileName);

// The content read as UTF-8 and trimmed; nothing when the file does not exist.
std::optional<QString> readTrimmedText(const QString &fileName);

void write(const QString &fileName, const QByteArray &content);

// Deletes the file when it exists.
void remove(const QString &fileName);

} // namespace kelvane::local_files
