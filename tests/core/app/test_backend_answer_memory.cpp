// A refused answer must cost no more memory than the cap: the client stops reading at the cap
// instead of taking in what the server sends meanwhile. Measured as the process's peak resident
// size, which counts Qt's network thread too. The interface thread is busy for a moment just as
// the answer begins (as it is while it lays out or draws): Qt's network thread keeps reading
// meanwhile unless what it may hold is bounded.
#include "core/app/backend_client.h"
#include "tests/support/await.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace kelvane;

namespace {

constexpr qint64 kAnswerBytes = 50 * 1024 * 1024;
constexpr qint64 kChunkBytes = 256 * 1024;
// Room for the cap (1 MiB), Qt's buffers and the allocator's slack; far below the answer.
constexpr qint64 kAllowedGrowth = 16 * 1024 * 1024;
constexpr int kBusyInterfaceMs = 500;

// Serves one large answer per connection on its own thread, as fast as the client takes it,
// holding no more than a few chunks at a time.
class FloodServer : public QTcpServer
{
public:
    explicit FloodServer(bool announce) : _announce(announce) { }

    std::atomic<qint64> sent {0};

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto *head = new QByteArray;
        auto *written = new qint64(0);
        connect(socket, &QObject::destroyed, [head, written]() {
            delete head;
            delete written;
        });
        const auto pump = [this, socket, written]() {
            static const QByteArray chunk(kChunkBytes, 'x');
            while (*written < kAnswerBytes && socket->bytesToWrite() < 2 * kChunkBytes &&
                   socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(chunk);
                *written += chunk.size();
                sent = *written;
            }
            if (*written >= kAnswerBytes && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, pump]() {
            if (head->contains("\r\n\r\n"))
                return (void)socket->readAll();
            *head += socket->readAll();
            if (!head->contains("\r\n\r\n"))
                return;
            QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            if (_announce)
                answer += "Content-Length: " + QByteArray::number(kAnswerBytes) + "\r\n";
            // Queued before any of the answer arrives, so the client's handling of it waits.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), []() { QThread::msleep(kBusyInterfaceMs); },
                Qt::QueuedConnection);
            socket->write(answer + "Connection: close\r\n\r\n");
            pump();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    bool _announce;
};

qint64 statusField(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

class TestBackendAnswerMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aRefusedAnswerCostsNoMoreThanTheCap_data()
    {
        QTest::addColumn<bool>("announce");
        QTest::newRow("length announced") << true;
        QTest::newRow("length unknown") << false;
    }

    void aRefusedAnswerCostsNoMoreThanTheCap()
    {
        QFETCH(bool, announce);
        testsupport::TestEnvironment env(1.0);
        QThread thread;
        FloodServer server(announce);
        server.moveToThread(&thread);
        thread.start();
        bool listening = false;
        QMetaObject::invokeMethod(
            &server, [&]() { listening = server.listen(QHostAddress::LocalHost, 0); },
            Qt::BlockingQueuedConnection);
        QVERIFY(listening);
        qputenv("KELVANE_BACKEND_ORIGIN",
                QByteArray("http://127.0.0.1:") + QByteArray::number(server.serverPort()));
        qputenv("KELVANE_API_KEY", QByteArray(64, 'a'));

        if (!resetPeak())
            QSKIP("the peak resident size cannot be reset here");
        const qint64 before = statusField("VmRSS");
        const BackendRequest request {Endpoint::EsimPlans, std::nullopt, {}, QStringLiteral("t")};
        QVERIFY_THROWS_EXCEPTION(engine::FormatException,
                                 testsupport::await(BackendClient::send(request)));
        const qint64 growth = statusField("VmHWM") - before;

        QThread *mainThread = QThread::currentThread();
        QMetaObject::invokeMethod(
            &server,
            [&]() {
                server.close();
                qDeleteAll(server.findChildren<QTcpSocket *>());
                server.moveToThread(mainThread);
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        QVERIFY2(growth < kAllowedGrowth,
                 qPrintable(QStringLiteral("peak grew by %1 MiB; the server sent %2 MiB")
                                .arg(growth / (1024 * 1024))
                                .arg(server.sent / (1024 * 1024))));
    }
};

QTEST_GUILESS_MAIN(TestBackendAnswerMemory)
#include "test_backend_answer_memory.moc"
