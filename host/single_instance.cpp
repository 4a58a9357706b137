#include "host/single_instance.h"

#include "engine/platform/documents.h"
#include "engine/time.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

const QByteArray kActivate = "activate";
const QByteArray kDone = "ok";
constexpr int kKeyDigits = 16;
// Between two attempts to reach a run that holds the lock but does not listen yet.
constexpr std::chrono::milliseconds kRetryPause {50};
// What a socket needs: the user reads and writes; nobody else.
constexpr mode_t kSocketMode = S_IRUSR | S_IWUSR;

// The same directory however it was spelled.
QByteArray canonical(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return QDir::cleanPath(resolved).toUtf8();
}

// The user's own directory that nobody else may write to.
bool isPrivateDirectory(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.ownerId() == ::geteuid() &&
        !(info.permissions() & (QFile::WriteGroup | QFile::WriteOther));
}

// The user the other end of a local connection runs as.
bool peerIsThisUser(const QLocalSocket &socket)
{
    struct ucred credentials
    {
    };
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

// One line of at most `limit` bytes, without its line feed; nothing past the deadline.
std::optional<QByteArray> readLine(QLocalSocket &socket, const QDeadlineTimer &deadline,
                                   qsizetype limit)
{
    QByteArray buffer;
    while (true) {
        buffer += socket.read(limit + 1 - buffer.size());
        const qsizetype end = buffer.indexOf('\n');
        if (end >= 0)
            return buffer.left(end);
        if (buffer.size() > limit || deadline.hasExpired())
            return std::nullopt;
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
}

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : SingleInstance(defaultRuntimeDirectory(), defaultKey(), parent)
{
}

SingleInstance::SingleInstance(QString runtimeDirectory, QString key, QObject *parent)
    : QObject(parent), _directory(std::move(runtimeDirectory)), _key(std::move(key))
{
}

SingleInstance::~SingleInstance()
{
    if (_server)
        _server->close(); // removes the socket file
}

QString SingleInstance::defaultKey()
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(QByteArray::number(::geteuid()));
    digest.addData("\n");
    digest.addData(
        canonical(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    digest.addData("\n");
    digest.addData(canonical(engine::platform::documentsDirectory().value_or(QString())));
    return QStringLiteral("kelvane-") +
        QString::fromLatin1(digest.result().toHex().left(kKeyDigits));
}

QString SingleInstance::defaultRuntimeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::socketPath() const
{
    return QDir(_directory).filePath(_key + QStringLiteral(".sock"));
}

QString SingleInstance::lockPath() const
{
    return QDir(_directory).filePath(_key + QStringLiteral(".lock"));
}

SingleInstance::Outcome SingleInstance::claim(QString *why)
{
    const auto explain = [why](const QString &text) {
        if (why)
            *why = text;
    };
    if (_directory.isEmpty() || !isPrivateDirectory(_directory)) {
        explain(QStringLiteral("no private runtime directory (%1)").arg(_directory));
        return Outcome::Unavailable;
    }
    _lock = std::make_unique<QLockFile>(lockPath());
    // A lock is stale only when its process is gone, however long a run lasts.
    _lock->setStaleLockTime(0);
    if (_lock->tryLock(0)) {
        QString error;
        if (listen(&error))
            return Outcome::Primary;
        explain(error);
        return Outcome::Unavailable;
    }
    if (_lock->error() != QLockFile::LockFailedError) {
        explain(QStringLiteral("cannot take the lock %1").arg(lockPath()));
        return Outcome::Unavailable;
    }
    return handOver(why);
}

bool SingleInstance::listen(QString *why)
{
    const QString path = socketPath();
    // The lock is ours, so a socket here was left by a run that crashed.
    QLocalServer::removeServer(path);
    auto *server = new QLocalServer(this);
    // Qt makes the socket in a private directory, sets its mode and moves it in place, so it is
    // never open to others, not even for a moment.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        *why = QStringLiteral("cannot listen at %1: %2").arg(path, server->errorString());
        delete server;
        return false;
    }
    ::chmod(QFile::encodeName(path).constData(), kSocketMode);
    _server = server;
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket *client = _server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (!peerIsThisUser(*client)) {
            client->abort();
            client->deleteLater();
            continue;
        }
        serve(client);
    }
}

void SingleInstance::serve(QLocalSocket *client)
{
    // A client that says nothing useful in time is dropped.
    QTimer::singleShot(engine::time::realMs(kClientLimit), client, [client]() { client->abort(); });
    connect(client, &QLocalSocket::readyRead, this, [this, client]() {
        if (client->bytesAvailable() > kMaxRequestBytes && !client->canReadLine()) {
            client->abort();
            return;
        }
        if (!client->canReadLine())
            return;
        const QByteArray line = client->readLine(kMaxRequestBytes + 1).trimmed();
        if (line != kActivate) {
            client->abort();
            return;
        }
        Q_EMIT activationRequested();
        client->write(kDone + '\n');
        client->disconnectFromServer();
    });
}

SingleInstance::Outcome SingleInstance::handOver(QString *why)
{
    const QDeadlineTimer deadline(engine::time::realMs(kHandOverLimit));
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        // The running app may not listen yet, or may just have ended: then the app is ours.
        if (_lock->tryLock(0)) {
            QString error;
            if (listen(&error))
                return Outcome::Primary;
            if (why)
                *why = error;
            return Outcome::Unavailable;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(std::size_t(kRetryPause.count()));
    }
    if (socket.state() == QLocalSocket::ConnectedState) {
        socket.write(kActivate + '\n');
        if (socket.waitForBytesWritten(int(deadline.remainingTime()))) {
            const std::optional<QByteArray> answer = readLine(socket, deadline, kMaxRequestBytes);
            if (answer && *answer == kDone)
                return Outcome::HandedOver;
        }
    }
    if (why)
        *why = QStringLiteral("Kelvane VPN is already running but does not answer at %1")
                   .arg(socketPath());
    return Outcome::NoAnswer;
}

std::optional<int> claimOrHandOver(SingleInstance &instance)
{
    QString why;
    switch (instance.claim(&why)) {
    case SingleInstance::Outcome::Primary:
        return std::nullopt;
    case SingleInstance::Outcome::HandedOver:
        std::printf("Kelvane VPN is already running; its window was brought to the front.\n");
        return 0;
    case SingleInstance::Outcome::NoAnswer:
        std::fprintf(stderr, "kelvane: %s\n", qPrintable(why));
        return 1;
    case SingleInstance::Outcome::Unavailable:
        break;
    }
    std::fprintf(stderr, "kelvane: starting without the one-instance check: %s\n", qPrintable(why));
    return std::nullopt;
}

} // namespace host
