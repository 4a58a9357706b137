#include "host/vpn_log.h"

#include "engine/debug_log.h"

#include <QDateTime>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace host {
namespace {

const char *const kLogPathVariable = "KELVANE_VPN_LOG";
const QString kDefaultLogPath = QStringLiteral("/tmp/kelvane_macos_vpn.log");

// /tmp is shared with every other user: the log is never reached through a symbolic link
// someone planted there, and a new log is readable by its owner only. Non-blocking, so a FIFO
// planted in its place cannot hold the caller in open().
constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kLogFileMode = 0600;

// Only our own regular file: another user who creates the name first (a file they own and may
// read, a FIFO, a device) must not receive the server and user names.
bool isOwnRegularFile(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

void appendLine(const QString &path, const QByteArray &line)
{
    const QByteArray nativePath = path.toLocal8Bit();
    int fd;
    do {
        fd = ::open(nativePath.constData(), kOpenFlags, kLogFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    if (!isOwnRegularFile(fd)) {
        ::close(fd);
        return;
    }
    // One write per line: with O_APPEND the kernel keeps concurrent lines from interleaving.
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    ::close(fd);
}

} // namespace

QString vpnLogPath()
{
    const QString configured = qEnvironmentVariable(kLogPathVariable);
    return configured.isEmpty() ? kDefaultLogPath : configured;
}

void logVpn(const QString &message)
{
    // One message, one line: server and user names come from outside and must not be able to
    // start a line of their own or drive a terminal.
    const QByteArray oneLine = engine::log::escapeControls(message).toUtf8();
    // The message is an argument, never the format: it may hold '%' from outside.
    ::syslog(LOG_NOTICE, "[KelvaneVPN] %s", oneLine.constData());

    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QByteArray line = '[' + stamp.toUtf8() + "] " + oneLine + '\n';
    appendLine(vpnLogPath(), line);
}

} // namespace host
