#include "host/vpn_log.h"

#include <QDateTime>
#include <cerrno>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace host {
namespace {

const char *const kLogPathVariable = "KELVANE_VPN_LOG";
const QString kDefaultLogPath = QStringLiteral("/tmp/kelvane_macos_vpn.log");

// /tmp is shared with every other user: the log is never reached through a symbolic link
// someone planted there, and a new log is readable by its owner only.
constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kLogFileMode = 0600;

void appendLine(const QString &path, const QByteArray &line)
{
    const QByteArray nativePath = path.toLocal8Bit();
    int fd;
    do {
        fd = ::open(nativePath.constData(), kOpenFlags, kLogFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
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
    const QByteArray utf8 = message.toUtf8();
    // The message is an argument, never the format: it may hold '%' from outside.
    ::syslog(LOG_NOTICE, "[KelvaneVPN] %s", utf8.constData());

    // One message, one line: server and user names come from outside and must not be able to
    // start a line of their own.
    QByteArray oneLine = utf8;
    oneLine.replace('\r', "\\r").replace('\n', "\\n");
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QByteArray line = '[' + stamp.toUtf8() + "] " + oneLine + '\n';
    appendLine(vpnLogPath(), line);
}

} // namespace host
