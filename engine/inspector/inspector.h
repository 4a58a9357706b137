#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace engine::inspector {

// Lets end-to-end tests read and operate the interface over a Unix-domain socket: one JSON
// request per line in, one JSON answer per line out. Off unless started; the socket is for the
// user alone.
class Inspector : public QObject
{
public:
    // Longest request line accepted; a client that sends more is cut off.
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;
    // Most clients served at once; each may buffer up to a line. A client beyond them is told
    // so and hung up on.
    static constexpr int kMaxClients = 8;

    explicit Inspector(QWidget *root, QObject *parent = nullptr);
    ~Inspector() override;

    // Listens at `socketPath`. A stale socket left there is removed first; a path whose parent is
    // not a directory, or that holds something other than a socket, is refused.
    bool start(const QString &socketPath, QString *error = nullptr);
    void stop();
    bool isListening() const;
    QString socketPath() const { return _path; }

private:
    void accept();
    void readFrom(QLocalSocket *client);
    void answer(QLocalSocket *client, const QByteArray &line);
    void refuseOverlong(QLocalSocket *client);

    QPointer<QWidget> _root;
    QLocalServer *_server = nullptr;
    int _clients = 0;
    QString _path;
};

} // namespace engine::inspector
