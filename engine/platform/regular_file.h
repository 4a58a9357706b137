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

} // namespace engine::platform
