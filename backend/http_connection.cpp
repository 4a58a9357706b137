#include "backend/http_connection.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <sys/socket.h>

namespace devbackend {
namespace {

constexpr int kMaxContentLengthDigits = 15;
constexpr std::chrono::milliseconds kLinger {2000};
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kHeadEnd = QByteArrayLiteral("\r\n\r\n");
const QRegularExpression kMethod(QStringLiteral("^[A-Z]{1,16}$"));
const QRegularExpression kMethodSoFar(QStringLiteral("^[A-Z]{0,16}$"));

QByteArray reasonPhrase(int status)
{
    static const QHash<int, QByteArray> phrases {
        {200, "OK"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {413, "Content Too Large"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
    };
    return phrases.value(status, "Status");
}

bool matches(const QRegularExpression &pattern, const QByteArray &text)
{
    return pattern.match(QString::fromLatin1(text)).hasMatch();
}

bool isToken(const QByteArray &text)
{
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    return matches(token, text);
}

// "METHOD /target HTTP/1.x": an upper-case method, a target that starts with "/" and holds no
// blank or control character, and HTTP 1.0 or 1.1.
bool parseRequestLine(const QByteArray &line, Request &request, bool &http11)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3)
        return false;
    static const QRegularExpression target(QStringLiteral("^/[\\x21-\\x7e]*$"));
    if (!matches(kMethod, parts[0]) || !matches(target, parts[1]))
        return false;
    if (parts[2] == "HTTP/1.1")
        http11 = true;
    else if (parts[2] == "HTTP/1.0")
        http11 = false;
    else
        return false;
    request.method = parts[0];
    const qsizetype query = parts[1].indexOf('?');
    request.path = QString::fromLatin1(query < 0 ? parts[1] : parts[1].left(query));
    return true;
}

// Whether the bytes so far can still become a request line: garbage is answered at once rather
// than waited for.
bool couldStartRequest(const QByteArray &buffer)
{
    const qsizetype lineEnd = buffer.indexOf(kLineEnd);
    if (lineEnd >= 0) {
        Request probe;
        bool http11 = true;
        return parseRequestLine(buffer.left(lineEnd), probe, http11);
    }
    const qsizetype blank = buffer.indexOf(' ');
    return matches(kMethodSoFar, blank < 0 ? buffer : buffer.left(blank));
}

// Whether the head so far (the first `length` bytes) holds a line feed without its carriage
// return: such a request can never complete, so it is answered at once instead of waited for.
bool hasBareLineFeed(const QByteArray &buffer, qsizetype length)
{
    for (qsizetype at = buffer.indexOf('\n'); at >= 0 && at < length;
         at = buffer.indexOf('\n', at + 1)) {
        if (at == 0 || buffer.at(at - 1) != '\r')
            return true;
    }
    return false;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, ConnectionLimits limits, Refuse refuse,
                               Answer answer, Logger log)
    : QObject(socket),
      _socket(socket),
      _limits(limits),
      _refuse(std::move(refuse)),
      _answer(std::move(answer)),
      _log(std::move(log))
{
    _idle.setSingleShot(true);
    _linger.setSingleShot(true);
    connect(&_idle, &QTimer::timeout, _socket, &QAbstractSocket::abort);
    connect(&_linger, &QTimer::timeout, _socket, &QAbstractSocket::abort);
    connect(_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(_socket, &QTcpSocket::bytesWritten, this, [this]() {
        if (_closing)
            closeWhenWritten();
    });
    connect(_socket, &QTcpSocket::disconnected, _socket, &QObject::deleteLater);
    _idle.start(_limits.idleTimeout);
    _startedMs = QDateTime::currentMSecsSinceEpoch();
    if (_socket->bytesAvailable() > 0)
        onReadyRead();
}

void HttpConnection::onReadyRead()
{
    if (_closing) {
        _socket->readAll(); // drained, never looked at
        return;
    }
    // Never hold more than one request's worth: a body beyond the limit is refused before it
    // is read, so what waits here is bounded too.
    const qsizetype room = _limits.maxHeadBytes + _limits.maxBodyBytes + 1 - _buffer.size();
    if (room > 0)
        _buffer += _socket->read(room);
    process();
}

void HttpConnection::process()
{
    while (!_closing) {
        if (!_head) {
            const Parse parsed = parseHead();
            if (parsed == Parse::Answered)
                continue;
            if (parsed != Parse::Head)
                return;
        }
        if (_buffer.size() < _bodyLength)
            return;
        finishRequest();
    }
}

HttpConnection::Parse HttpConnection::parseHead()
{
    if (_buffer.isEmpty())
        return Parse::NeedMore;
    if (!couldStartRequest(_buffer))
        return fail(400, QStringLiteral("Malformed request line"));
    const qsizetype end = _buffer.indexOf(kHeadEnd);
    if (hasBareLineFeed(_buffer,
                        end < 0 ? std::min(_buffer.size(), _limits.maxHeadBytes + 1)
                                : end + kHeadEnd.size()))
        return fail(400, QStringLiteral("Lines must end with CR LF"));
    if (end > _limits.maxHeadBytes || (end < 0 && _buffer.size() > _limits.maxHeadBytes))
        return fail(431, QStringLiteral("Request head too large"));
    if (end < 0)
        return Parse::NeedMore;
    return parseHeadLines(end);
}

HttpConnection::Parse HttpConnection::parseHeadLines(qsizetype end)
{
    // Each line with its own CR LF; the empty string after the last line feed goes.
    QList<QByteArray> lines = _buffer.left(end + kLineEnd.size()).split('\n');
    lines.removeLast();
    Request request;
    bool http11 = true;
    if (!parseRequestLine(lines.first().chopped(1), request, http11))
        return fail(400, QStringLiteral("Malformed request line"));
    if (lines.size() - 1 > _limits.maxHeaders)
        return fail(431, QStringLiteral("Too many headers"));
    std::optional<qsizetype> contentLength;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &raw = lines[i];
        const qsizetype colon = raw.indexOf(':');
        // Every line ends in CR LF; no folded continuation lines, no blank before the colon.
        if (!raw.endsWith('\r') || colon <= 0 || !isToken(raw.left(colon)))
            return fail(400, QStringLiteral("Malformed header"));
        const QByteArray name = raw.left(colon);
        const QByteArray value = raw.mid(colon + 1).chopped(1).trimmed();
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            return fail(501, QStringLiteral("Transfer codings are not supported"));
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            static const QRegularExpression digits(
                QStringLiteral("^[0-9]{1,%1}$").arg(kMaxContentLengthDigits));
            const qsizetype length = value.toLongLong();
            if (!matches(digits, value) || (contentLength && *contentLength != length))
                return fail(400, QStringLiteral("Malformed Content-Length"));
            contentLength = length;
        }
        request.headers.append({name, value});
    }
    const QByteArray connection = request.header("Connection").toLower();
    _keepAlive = http11 ? !connection.contains("close") : connection.contains("keep-alive");
    _buffer.remove(0, end + kHeadEnd.size());
    _bodyLength = contentLength.value_or(0);
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - _startedMs;

    // Judged before any byte of the body is read: a stranger's upload is never taken in.
    if (const auto refused = _refuse(request)) {
        _log(request, refused->status, elapsed);
        // A body that has fully arrived is simply dropped; one still on its way ends the
        // connection rather than being read.
        const bool bodyPending = _bodyLength > _buffer.size();
        if (!bodyPending)
            _buffer.remove(0, _bodyLength);
        _bodyLength = 0;
        respond(*refused, !_keepAlive || bodyPending);
        return _closing ? Parse::Closing : Parse::Answered;
    }
    if (_bodyLength > _limits.maxBodyBytes) {
        _log(request, 413, elapsed);
        respond(
            errorReply(413, QStringLiteral("Body larger than %1 bytes").arg(_limits.maxBodyBytes)),
            true);
        return Parse::Closing;
    }
    _head = std::move(request);
    return Parse::Head;
}

void HttpConnection::finishRequest()
{
    Request request = std::move(*_head);
    _head.reset();
    request.body = _buffer.left(_bodyLength);
    _buffer.remove(0, _bodyLength);
    _bodyLength = 0;
    const Reply reply = _answer(request);
    _log(request, reply.status, QDateTime::currentMSecsSinceEpoch() - _startedMs);
    respond(reply, !_keepAlive);
}

void HttpConnection::respond(const Reply &reply, bool close)
{
    QByteArray message = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
        reasonPhrase(reply.status) + kLineEnd;
    for (const auto &[name, value] : reply.headers)
        message += name + ": " + value + kLineEnd;
    message += "Content-Length: " + QByteArray::number(reply.body.size()) + kLineEnd;
    if (close)
        message += "Connection: close" + kLineEnd;
    message += kLineEnd + reply.body;
    _socket->write(message);
    if (close) {
        _closing = true;
        _idle.stop();
        _buffer.clear();
        _linger.start(kLinger);
        closeWhenWritten();
        return;
    }
    // The next request gets a fresh allowance.
    _startedMs = QDateTime::currentMSecsSinceEpoch();
    _idle.start(_limits.idleTimeout);
}

HttpConnection::Parse HttpConnection::fail(int status, const QString &message)
{
    _log(Request {}, status, QDateTime::currentMSecsSinceEpoch() - _startedMs);
    respond(errorReply(status, message), true);
    return Parse::Closing;
}

void HttpConnection::closeWhenWritten()
{
    _socket->flush();
    if (_socket->bytesToWrite() > 0)
        return; // again on the next bytesWritten
    if (qobject_cast<QSslSocket *>(_socket)) {
        _socket->disconnectFromHost();
        return;
    }
    // Half-close: the client reads the whole answer and then the end, instead of a reset
    // caused by input it was still sending; what it sends meanwhile is drained until it closes
    // or the linger time is over.
    ::shutdown(int(_socket->socketDescriptor()), SHUT_WR);
}

} // namespace devbackend
