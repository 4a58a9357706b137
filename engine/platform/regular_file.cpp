#include "engine/platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::platform {
namespace {

using Status = FileContent::Status;

FileContent outcome(Status status, QString error = {})
{
    FileContent content;
    content.status = status;
    content.error = std::move(error);
    return content;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why `info` is not acceptable, or nothing.
QString refusal(const struct stat &info, qint64 maxBytes)
{
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    if (info.st_size > maxBytes)
        return QStringLiteral("larger than %1 bytes").arg(maxBytes);
    return {};
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : _fd(fd) { }
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

} // namespace

FileContent readRegularFile(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::stat(native.constData(), &info) != 0) {
        const int error = errno;
        return error == ENOENT ? outcome(Status::Missing)
                               : outcome(Status::Unreadable, systemError(error));
    }
    if (QString why = refusal(info, maxBytes); !why.isEmpty())
        return outcome(Status::Refused, why);

    int fd;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        return error == ENOENT ? outcome(Status::Missing)
                               : outcome(Status::Unreadable, systemError(error));
    }
    const Descriptor file(fd);
    if (::fstat(file.get(), &info) != 0)
        return outcome(Status::Unreadable, systemError(errno));
    if (QString why = refusal(info, maxBytes); !why.isEmpty())
        return outcome(Status::Refused, why);

    // Read one byte past the limit: a file that grew since fstat is caught without reading on.
    QByteArray bytes(qsizetype(std::min<qint64>(info.st_size, maxBytes) + 1), Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > maxBytes)
                return outcome(Status::Refused,
                               QStringLiteral("larger than %1 bytes").arg(maxBytes));
            bytes.resize(std::min<qsizetype>(used * 2, qsizetype(maxBytes) + 1));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return outcome(Status::Unreadable, systemError(errno));
        }
        if (got == 0)
            break;
        used += got;
    }
    if (used > maxBytes)
        return outcome(Status::Refused, QStringLiteral("larger than %1 bytes").arg(maxBytes));
    bytes.truncate(used);
    FileContent content;
    content.status = Status::Read;
    content.bytes = std::move(bytes);
    return content;
}

void removeInterruptedSaves(const QString &path)
{
    constexpr qsizetype kRandomPart = 6;
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QLatin1Char('.');
    QDir dir = file.absoluteDir();
    // Regular files only: links and special files are left out of the listing.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (name.size() != prefix.size() + kRandomPart || !name.startsWith(prefix))
            continue;
        const QStringView random = QStringView(name).last(kRandomPart);
        if (std::all_of(random.begin(), random.end(),
                        [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }))
            dir.remove(name);
    }
}

} // namespace engine::platform
