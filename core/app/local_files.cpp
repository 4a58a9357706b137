#include "core/app/local_files.h"

#include "engine/debug_log.h"
#include "engine/platform/documents.h"
#include "engine/platform/regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/stat.h>

namespace kelvane::local_files {
namespace {

// Paths whose content their reader could not use, waiting for the write that replaces them.
// Keyed by path, so a documents directory changed meanwhile never moves another file.
QSet<QString> &damagedPaths()
{
    static QSet<QString> paths;
    return paths;
}

// A regular file with something in it: anything else holds nothing of the user's to keep.
bool hasContent(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size > 0;
}

// Only the newest copies stay. Their names end in the time they were kept, so they sort by age.
void pruneDamagedCopies(const QString &path)
{
    const QFileInfo file(path);
    QDir dir = file.absoluteDir();
    const QString prefix = file.fileName() + QLatin1String(kDamagedInfix);
    QStringList copies = dir.entryList({prefix + QLatin1Char('*')},
                                       QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    std::sort(copies.begin(), copies.end(), std::greater<>());
    for (qsizetype i = kMaxDamagedCopies; i < copies.size(); ++i)
        dir.remove(copies.at(i));
}

// Renames a damaged file aside, never reading it: an oversized one costs nothing.
void keepIfDamaged(const QString &path)
{
    if (!damagedPaths().remove(path) || !hasContent(path))
        return;
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString copy = path + QLatin1String(kDamagedInfix) + stamp;
    for (int n = 1; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = path + QLatin1String(kDamagedInfix) + stamp + QLatin1Char('-') + QString::number(n);
    const QString name = QFileInfo(path).fileName();
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(copy).constData()) !=
        0) {
        engine::log::print(
            QStringLiteral("Could not keep the unreadable %1 before replacing it").arg(name));
        return;
    }
    engine::log::print(QStringLiteral("Kept the unreadable %1 as %2 before replacing it")
                           .arg(name, QFileInfo(copy).fileName()));
    pruneDamagedCopies(path);
}

} // namespace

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
    markDamaged(fileName);
    throw FileSystemException(content.error, path);
}

void markDamaged(const QString &fileName)
{
    try {
        damagedPaths().insert(pathOf(fileName));
    } catch (const FileSystemException &) {
        // No documents directory: nothing there can be replaced either.
    }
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
    keepIfDamaged(path);
    if (const QString error = engine::platform::replaceFile(path, content); !error.isEmpty())
        throw FileSystemException(error, path);
}

void remove(const QString &fileName)
{
    const QString path = pathOf(fileName);
    keepIfDamaged(path);
    QFile file(path);
    if (file.exists() && !file.remove())
        throw FileSystemException(file.errorString(), path);
}

} // namespace kelvane::local_files
