#include "engine/inspector/inspector.h"

#include "engine/inspector/commands.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <sys/stat.h>

namespace engine::inspector {
namespace {

constexpr const char *kBufferProperty = "inspectorBuffer";

bool refuse(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QByteArray encode(const nlohmann::ordered_json &answer)
{
    const std::string text =
        answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray::fromStdString(text) + '\n';
}

} // namespace

Inspector::Inspector(QWidget *root, QObject *parent) : QObject(parent), _root(root) { }

Inspector::~Inspector()
{
    stop();
}

bool Inspector::start(const QString &socketPath, QString *error)
{
    stop();
    if (socketPath.isEmpty())
        return refuse(error, QStringLiteral("no socket path"));
    const QFileInfo info(socketPath);
    const QFileInfo parent(info.absolutePath());
    if (!parent.isDir())
        return refuse(error, QStringLiteral("%1 is not a directory").arg(parent.filePath()));

    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    struct stat st = {};
    if (::lstat(native.constData(), &st) == 0) {
        // Only a socket may be replaced: never delete a file that merely has the same name.
        if (!S_ISSOCK(st.st_mode))
            return refuse(error, QStringLiteral("%1 exists and is not a socket").arg(socketPath));
        if (!QLocalServer::removeServer(info.absoluteFilePath()))
            return refuse(error, QStringLiteral("cannot remove the old socket %1").arg(socketPath));
    }

    auto *server = new QLocalServer(this);
    // Qt creates the socket in a private directory, sets its mode and moves it in place.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(info.absoluteFilePath())) {
        const QString why = server->errorString();
        delete server;
        return refuse(error, QStringLiteral("cannot listen at %1: %2").arg(socketPath, why));
    }
    _server = server;
    _path = info.absoluteFilePath();
    connect(_server, &QLocalServer::newConnection, this, &Inspector::accept);
    return true;
}

void Inspector::stop()
{
    if (!_server)
        return;
    _server->close(); // also removes the socket file
    delete _server;
    _server = nullptr;
    _path.clear();
}

bool Inspector::isListening() const
{
    return _server && _server->isListening();
}

void Inspector::accept()
{
    while (QLocalSocket *client = _server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (_clients >= kMaxClients) {
            nlohmann::ordered_json busy;
            busy["ok"] = false;
            busy["error"] = "too many connections";
            client->write(encode(busy));
            client->flush();
            client->disconnectFromServer();
            continue;
        }
        ++_clients;
        // Counted down when the client goes, however it goes (hung up, or the server stopped).
        connect(client, &QObject::destroyed, this, [this]() { --_clients; });
        // Qt need not hold more than a line and the start of the next.
        client->setReadBufferSize(kMaxLineBytes + 1);
        connect(client, &QLocalSocket::readyRead, this, [this, client]() { readFrom(client); });
    }
}

void Inspector::readFrom(QLocalSocket *client)
{
    QPointer<QLocalSocket> guard(client);
    QByteArray buffer = client->property(kBufferProperty).toByteArray() + client->readAll();
    while (true) {
        const qsizetype newline = buffer.indexOf('\n');
        const qsizetype lineLength = newline < 0 ? buffer.size() : newline;
        if (lineLength > kMaxLineBytes) {
            refuseOverlong(client);
            return;
        }
        if (newline < 0)
            break;
        const QByteArray line = buffer.left(newline).trimmed();
        buffer.remove(0, newline + 1);
        if (!line.isEmpty())
            answer(client, line);
        // A command may close the window and with it everything, this client included.
        if (!guard)
            return;
    }
    client->setProperty(kBufferProperty, buffer);
}

void Inspector::refuseOverlong(QLocalSocket *client)
{
    // There is no telling where the next request would start: answer once and hang up.
    nlohmann::ordered_json tooLong;
    tooLong["ok"] = false;
    tooLong["error"] = "request line too long";
    client->write(encode(tooLong));
    client->flush();
    client->setProperty(kBufferProperty, QByteArray());
    disconnect(client, &QLocalSocket::readyRead, this, nullptr);
    client->disconnectFromServer();
}

void Inspector::answer(QLocalSocket *client, const QByteArray &line)
{
    QPointer<QLocalSocket> guard(client);
    nlohmann::ordered_json reply;
    const auto request =
        nlohmann::ordered_json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (request.is_discarded()) {
        reply["ok"] = false;
        reply["error"] = "malformed JSON";
    } else {
        reply = runCommand(_root, request);
    }
    if (guard) {
        client->write(encode(reply));
        client->flush();
    }
}

} // namespace engine::inspector
