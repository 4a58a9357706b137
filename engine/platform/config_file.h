#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// kelvane.conf: "key=value" lines in the INI form QSettings writes. Keys before any section or
// in [General] are plain keys; keys of another section are "section/key". Lines starting with
// ";" or "#" are comments, and so is the rest of a line from an unquoted ";". A value may be
// quoted ("..."), with backslash escapes inside; a line ending in a backslash goes on in the next.
// Unlike QSettings, an unquoted comma is kept as text (QSettings would make a list of it).
namespace engine::platform::config_file {

// The most a configuration file may hold; a bigger one is ignored as unreadable.
inline constexpr qint64 kMaxBytes = 64 * 1024;

using Values = QHash<QString, QString>;

// The settings of a configuration file's text. Lines that are not settings are skipped; the
// last of repeated keys wins.
Values parse(const QByteArray &text);

// The settings of the file at `path`; none when it is missing, not a regular file, larger than
// kMaxBytes or unreadable (a FIFO in its place never blocks the reader).
Values read(const QString &path);

} // namespace engine::platform::config_file
