#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

namespace engine::platform {

// Puts plain text on the system clipboard; raises when the clipboard cannot be had.
QCoro::Task<> setClipboardText(QString text);

// Tests replace the writer (for example with one that fails); an empty function restores the
// system clipboard.
void setClipboardWriterForTesting(std::function<void(const QString &)> writer);

} // namespace engine::platform
