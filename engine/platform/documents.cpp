/*
 * Chooses a documents directory, creates it if needed and returns its cleaned path, or nothing on
 * failure.
 */
#include "engine/platform/documents.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace engine::platform {

std::optional<QString> documentsDirectory()
{
    QString path = qEnvironmentVariable("KELVANE_DOCUMENTS_DIR");
    // A variable set to an empty text counts as unset.
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty())
        return std::nullopt;
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        return std::nullopt;
    return QDir::cleanPath(path);
}

} // namespace engine::platform
