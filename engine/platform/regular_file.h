#pragma once

#include <QByteArray>
#include <QString>

namespace engine::platform {

// The outcome of reading one local file the app keeps (state, identities, configuration).
struct FileContent
{
    enum class Status {
        Read, // `bytes` holds the whole file
        Missing, // nothing at that path: nothing stored yet
        Refused, // not a regular file, or larger than allowed: treated like an unreadable file
        Unreadable, // exists but could not be opened or read
    };
    Status status = Status::Missing;
    QByteArray bytes;
    QString error; // why, for Refused and Unreadable

    bool read() const { return status == Status::Read; }
};

// Reads a local file whole, but only a regular file of at most `maxBytes` bytes: a FIFO, a
// device or a directory in the file's place is refused before it is opened (and the file is
// opened non-blocking and checked again, so a swap in between blocks nothing), and a file that
// grew beyond the limit is refused without reading more than the limit allows.
FileContent readRegularFile(const QString &path, qint64 maxBytes);

// Replaces the file at `path` whole and atomically with `content`, readable and writable by the
// user only: the content is written to an unnamed file in the same directory, linked in beside
// the file once whole (under a fresh name, never through a link), and renamed over the name.
// Whatever stands at the name (a link, a FIFO) is itself replaced, so a save never writes
// through a link to its target; a directory there makes the save fail. Copies that interrupted
// saves left are removed first. Returns why the save failed, or an empty text on success.
QString replaceFile(const QString &path, const QByteArray &content);

// A save links its finished copy in beside the file, under the file's name, a dot and six random
// letters or digits, and renames that over the file. A process killed between the two leaves the
// copy behind. Removes such copies of `path` (regular files only, never what a link points to),
// so that crashes do not pile them up in the app's folders; a save calls it before writing the
// same file. One process writes each file, so no save in progress is hit.
void removeInterruptedSaves(const QString &path);

} // namespace engine::platform
