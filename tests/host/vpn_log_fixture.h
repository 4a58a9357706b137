/*
 * Redirects the log through KELVANE_VPN_LOG for the lifetime of one object and reads the file back
 * on each call, so results reflect what is on disk at that moment. The variable belongs to the
 * whole process, so two overlapping objects would redirect each other's log.
 */
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace hosttest {

// Points the host's VPN log at a private file for one test and reads it back.
class VpnLogFile
{
public:
    VpnLogFile() : _old(qgetenv("KELVANE_VPN_LOG")) { qputenv("KELVANE_VPN_LOG", path().toUtf8()); }
    ~VpnLogFile()
    {
        // Null means the variable was unset before, so it is removed again and not left empty.
        if (_old.isNull())
            qunsetenv("KELVANE_VPN_LOG");
        else
            qputenv("KELVANE_VPN_LOG", _old);
    }

    QString path() const { return _dir.filePath(QStringLiteral("vpn.log")); }
    QString dir() const { return _dir.path(); }

    QByteArray content() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The messages, without their time stamps.
    QStringList messages() const
    {
        QStringList result;
        const QString text = QString::fromUtf8(content());
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The first "] " ends the stamp, so a later one inside the message is kept. A line
            // without it is returned whole.
            const qsizetype end = line.indexOf(QStringLiteral("] "));
            result << (end < 0 ? line : line.mid(end + 2));
        }
        return result;
    }
    int count(const QString &message) const { return int(messages().count(message)); }
    bool containsPrefix(const QString &prefix) const
    {
        for (const QString &m : messages()) {
            if (m.startsWith(prefix))
                return true;
        }
        return false;
    }

private:
    QTemporaryDir _dir;
    QByteArray _old;
};

} // namespace hosttest
