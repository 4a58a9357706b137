#pragma once

#include "backend/http_types.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace devbackend {

// What one connection may cost the server.
struct ConnectionLimits
{
    qsizetype maxHeadBytes = 16 * 1024; // request line and headers together
    qsizetype maxHeaders = 100;
    qsizetype maxBodyBytes = 256 * 1024; // the app's largest body is a chat with its history
    // A connection must bring its next complete request within this time (from its opening,
    // or from the previous answer); otherwise it is closed.
    std::chrono::milliseconds idleTimeout {10000};
    // Connections held at once; a new one beyond them takes the place of the oldest, so idle
    // connections cannot keep real requests out.
    qsizetype maxConnections = 64;
};

// HTTP/1.1 on one accepted socket: requests one after the other (keep-alive), each judged by
// `refuse` from its request line and headers before any of its body is read, then answered by
// `answer`. Malformed requests answer 400, bodies beyond the limit 413, transfer codings 501;
// after any of those, or a refusal of a request with a body, the connection closes. Owned by
// its socket and gone with it.
class HttpConnection : public QObject
{
public:
    using Refuse = std::function<std::optional<Reply>(const Request &head)>;
    using Answer = std::function<Reply(const Request &request)>;
    // Called once per answer: the request (method and path empty when unreadable) and status.
    using Logger = std::function<void(const Request &request, int status, qint64 elapsedMs)>;

    HttpConnection(QTcpSocket *socket, ConnectionLimits limits, Refuse refuse, Answer answer,
                   Logger log);

private:
    enum class Parse {
        NeedMore, // the head is not complete yet
        Head, // the head is in; its body follows
        Answered, // answered from the head alone; the next request may follow
        Closing, // answered, and the connection ends
    };

    void onReadyRead();
    void process();
    Parse parseHead();
    Parse parseHeadLines(qsizetype end);
    void finishRequest();
    void respond(const Reply &reply, bool close);
    Parse fail(int status, const QString &message);
    void closeWhenWritten();

    QTcpSocket *_socket;
    ConnectionLimits _limits;
    Refuse _refuse;
    Answer _answer;
    Logger _log;
    QTimer _idle;
    QTimer _linger; // after a closing answer: how long unread input is still drained
    QByteArray _buffer;
    std::optional<Request> _head; // the request whose body is still arriving
    qsizetype _bodyLength = 0;
    bool _keepAlive = true;
    bool _closing = false;
    qint64 _startedMs = 0;
};

} // namespace devbackend
