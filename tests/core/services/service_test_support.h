#pragma once

#include "core/services/json_fields.h"
#include "tests/support/test_environment.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

namespace servicetest {

// Points the documents directory below a regular file, so it can be neither found nor made.
inline void makeDocumentsUnavailable(const testsupport::TestEnvironment &env)
{
    env.writeDocument(QStringLiteral("blocker"), "x");
    qputenv("KELVANE_DOCUMENTS_DIR",
            env.documentPath(QStringLiteral("blocker")).toUtf8() + "/docs");
}

inline kelvane::json storedJson(const testsupport::TestEnvironment &env, const QString &file)
{
    return kelvane::parseJson(env.readDocument(file));
}

// Writes one setting to the test's kelvane.conf.
inline void writeSetting(const testsupport::TestEnvironment &env, const QString &key,
                         const QString &value)
{
    QSettings settings(env.configDir() + QStringLiteral("/kelvane/kelvane.conf"),
                       QSettings::IniFormat);
    settings.setValue(key, value);
}

} // namespace servicetest
