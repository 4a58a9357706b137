#pragma once

#include "engine/errors.h"

namespace kelvane {

// A file could not be read or written, or the documents directory is not available.
class FileSystemException : public engine::Error
{
public:
    FileSystemException(QString message, QString path)
        : Error(std::move(message)), _path(std::move(path))
    {
    }
    const QString &path() const { return _path; }
    QString typeName() const override { return QStringLiteral("FileSystemException"); }
    QString toString() const override
    {
        return QStringLiteral("FileSystemException: %1, path = '%2'").arg(message(), _path);
    }

private:
    QString _path;
};

} // namespace kelvane
