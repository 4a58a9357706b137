#include "core/app/local_files.h"

#include "engine/platform/documents.h"
#include "engine/platform/regular_file.h"

#include <QFile>

namespace kelvane::local_files {

QString pathOf(const QString &fileName)
{
    const auto dir = engine::platform::documentsDirectory();
    if (!dir)
        throw FileSystemException(QStringLiteral("documents directory not available"), fileName);
    return *dir + QLatin1Char('/') + fileName;
}

std::optional<QByteArray> read(const QString &fileName, qint64 maxBytes)
{
    const QString path = pathOf(fileName);
    engine::platform::FileContent content = engine::platform::readRegularFile(path, maxBytes);
    switch (content.status) {
    case engine::platform::FileContent::Status::Read:
        return std::move(content.bytes);
    case engine::platform::FileContent::Status::Missing:
        return std::nullopt;
    case engine::platform::FileContent::Status::Refused:
    case engine::platform::FileContent::Status::Unreadable:
        break;
    }
    throw FileSystemException(content.error, path);
}

std::optional<QString> readTrimmedText(const QString &fileName, qint64 maxBytes)
{
    const auto bytes = read(fileName, maxBytes);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes).trimmed();
}

void write(const QString &fileName, const QByteArray &content)
{
    const QString path = pathOf(fileName);
    if (const QString error = engine::platform::replaceFile(path, content); !error.isEmpty())
        throw FileSystemException(error, path);
}

void remove(const QString &fileName)
{
    const QString path = pathOf(fileName);
    QFile file(path);
    if (file.exists() && !file.remove())
        throw FileSystemException(file.errorString(), path);
}

} // namespace kelvane::local_files
