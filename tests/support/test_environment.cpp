/*
 * Points the documents and configuration variables at temporary directories and sets the engine's
 * time speed, and the destructor undoes this. The document helpers build their paths in the same
 * temporary directory, and waitUntil polls a condition while events keep being handled.
 */
#include "tests/support/test_environment.h"

#include "engine/time.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace testsupport {

TestEnvironment::TestEnvironment(double timeSpeed)
    : _oldDocuments(qgetenv("KELVANE_DOCUMENTS_DIR")), _oldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("KELVANE_DOCUMENTS_DIR", _documents.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", _config.path().toUtf8());
    engine::time::setSpeed(timeSpeed);
}

TestEnvironment::~TestEnvironment()
{
    engine::time::setSpeed(1.0);
    engine::time::setClockForTesting({});
    // qgetenv gives a null array for a variable that was not set and an empty one for a variable
    // set to nothing, so only null leads to unsetting.
    if (_oldDocuments.isNull())
        qunsetenv("KELVANE_DOCUMENTS_DIR");
    else
        qputenv("KELVANE_DOCUMENTS_DIR", _oldDocuments);
    if (_oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", _oldConfig);
}

QString TestEnvironment::documentPath(const QString &fileName) const
{
    return _documents.path() + QLatin1Char('/') + fileName;
}

void TestEnvironment::writeDocument(const QString &fileName, const QByteArray &content) const
{
    QFile f(documentPath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write test document");
    f.write(content);
}

QByteArray TestEnvironment::readDocument(const QString &fileName) const
{
    QFile f(documentPath(fileName));
    // An unreadable file gives the same empty result as an empty one; hasDocument tells a missing
    // file apart.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TestEnvironment::hasDocument(const QString &fileName) const
{
    return QFile::exists(documentPath(fileName));
}

bool waitUntil(const std::function<bool()> &predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The predicate is tested before the deadline, so it runs at least once, even with a timeout
    // of 0.
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(1);
    }
    return true;
}

} // namespace testsupport
