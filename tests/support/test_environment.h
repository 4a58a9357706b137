#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A private documents directory and configuration home for one test, and the engine's time
// facility sped up. Restores everything when it goes away.
class TestEnvironment
{
public:
    explicit TestEnvironment(double timeSpeed = 100.0);
    ~TestEnvironment();

    QString documentsDir() const { return _documents.path(); }
    QString configDir() const { return _config.path(); }
    QString documentPath(const QString &fileName) const;

    // Writes `content` as the whole file in the documents directory.
    void writeDocument(const QString &fileName, const QByteArray &content) const;
    QByteArray readDocument(const QString &fileName) const;
    bool hasDocument(const QString &fileName) const;

private:
    QTemporaryDir _documents;
    QTemporaryDir _config;
    QByteArray _oldDocuments;
    QByteArray _oldConfig;
};

// Spins the event loop until `predicate` holds or `timeoutMs` of real time passed.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000);

} // namespace testsupport
