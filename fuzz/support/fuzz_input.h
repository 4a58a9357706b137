#pragma once

#include <QByteArray>
#include <QDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace fuzzing {

// The fuzzer's bytes as a QByteArray (a copy: the readers may keep what they are given).
inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Readers that consult the configuration or the documents directory find empty private ones,
// never the machine's own.
inline void useEmptyHomes()
{
    static const bool done = [] {
        const QByteArray base =
            QDir::tempPath().toUtf8() + "/kelvane-fuzz-" + QByteArray::number(qint64(::getpid()));
        QDir().mkpath(QString::fromUtf8(base + "/documents"));
        QDir().mkpath(QString::fromUtf8(base + "/config"));
        qputenv("KELVANE_DOCUMENTS_DIR", base + "/documents");
        qputenv("XDG_CONFIG_HOME", base + "/config");
        return true;
    }();
    (void)done;
}

} // namespace fuzzing
