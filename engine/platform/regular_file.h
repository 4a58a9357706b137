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

// A save replaces a file by linking the finished copy in beside it, under the file's name, a dot
// and six random letters or digits, and renaming that over the file. A process killed between
// the two leaves the copy behind. Removes such copies of `path` (regular files only, never what
// a link points to), so that crashes do not pile them up in the app's folders; a save calls it
// before writing the same file. One process writes each file, so no save in progress is hit.
void removeInterruptedSaves(const QString &path);

} // namespace engine::platform
