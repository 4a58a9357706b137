#include "engine/platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

constexpr qsizetype kSaveCopySuffix = 6; // the random part of a save's copy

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
    // Closes now, reporting the error a delayed write may only show here.
    int close()
    {
        const int result = ::close(_fd);
        _fd = -1;
        return result;
    }

private:
    int _fd;
};

QString saveCopyName(const QString &path)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = path + QLatin1Char('.');
    for (qsizetype i = 0; i < kSaveCopySuffix; ++i)
        name +=
            QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))]);
    return name;
}

bool writeAll(int fd, const QByteArray &content)
{
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t wrote =
            ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += wrote;
    }
    return true;
}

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

QString replaceFile(const QString &path, const QByteArray &content)
{
    // A few tries for a free copy name: another copy of the same name only exists by chance.
    constexpr int kNameTries = 8;
    removeInterruptedSaves(path);
    const QByteArray nativePath = QFile::encodeName(path);
    const QByteArray nativeDir = QFile::encodeName(QFileInfo(path).absolutePath());

    // The copy is written without a name and linked in only when whole, so that a process
    // killed mid-write leaves no half copy; a file system without unnamed files gets a named
    // copy from the start.
    int fd;
    do {
        fd = ::open(nativeDir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    const bool unnamed = fd >= 0;
    if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return systemError(errno);

    QByteArray nativeCopy;
    const auto createNamed = [&]() {
        for (int attempt = 0; attempt < kNameTries; ++attempt) {
            nativeCopy = QFile::encodeName(saveCopyName(path));
            int named;
            do {
                // O_EXCL with O_NOFOLLOW: a name someone else made (a link too) is never used.
                named = ::open(nativeCopy.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                               S_IRUSR | S_IWUSR);
            } while (named < 0 && errno == EINTR);
            if (named >= 0 || errno != EEXIST)
                return named;
        }
        errno = EEXIST;
        return -1;
    };
    if (!unnamed && (fd = createNamed()) < 0)
        return systemError(errno);
    Descriptor file(fd);
    const auto fail = [&](int error) {
        if (!nativeCopy.isEmpty())
            ::unlink(nativeCopy.constData());
        return systemError(error);
    };
    // The user's own, whatever the umask says: the files hold secrets and private data.
    if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0)
        return fail(errno);
    if (!writeAll(file.get(), content))
        return fail(errno);
    if (::fsync(file.get()) != 0)
        return fail(errno);
    if (unnamed) {
        // link() never follows a link at the new name and fails when the name is taken.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
        int linked = -1;
        for (int attempt = 0; attempt < kNameTries && linked != 0; ++attempt) {
            nativeCopy = QFile::encodeName(saveCopyName(path));
            linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, nativeCopy.constData(),
                              AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST) {
                const int error = errno;
                nativeCopy.clear();
                return fail(error);
            }
        }
        if (linked != 0) {
            nativeCopy.clear();
            return fail(EEXIST);
        }
    }
    if (file.close() != 0)
        return fail(errno);
    // rename() replaces the name itself: a link there is replaced, its target left alone.
    if (::rename(nativeCopy.constData(), nativePath.constData()) != 0)
        return fail(errno);
    return {};
}

void removeInterruptedSaves(const QString &path)
{
    constexpr qsizetype kRandomPart = kSaveCopySuffix;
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
