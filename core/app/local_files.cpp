#include "core/app/local_files.h"

#include "engine/platform/documents.h"

#include <QFile>
#include <QSaveFile>

namespace kelvane::local_files {

QString pathOf(const QString &fileName)
{
    const auto dir = engine::platform::documentsDirectory();
    if (!dir)
        throw FileSystemException(QStringLiteral("documents directory not available"), fileName);
    return *dir + QLatin1Char('/') + fileName;
}

std::optional<QByteArray> read(const QString &fileName)
{
    const QString path = pathOf(fileName);
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(file.errorString(), path);
    return file.readAll();
}

std::optional<QString> readTrimmedText(const QString &fileName)
{
    const auto bytes = read(fileName);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes).trimmed();
}

void write(const QString &fileName, const QByteArray &content)
{
    const QString path = pathOf(fileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemException(file.errorString(), path);
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        throw FileSystemException(file.errorString(), path);
    }
    if (!file.commit())
        throw FileSystemException(file.errorString(), path);
}

void remove(const QString &fileName)
{
    const QString path = pathOf(fileName);
    QFile file(path);
    if (file.exists() && !file.remove())
        throw FileSystemException(file.errorString(), path);
}

} // namespace kelvane::local_files
