/*
 * Hands text to the installed writer if there is one, otherwise to the system clipboard; the
 * writer is process-wide and stays until replaced.
 */
#include "engine/platform/clipboard.h"

#include "engine/errors.h"

#include <QClipboard>
#include <QGuiApplication>

namespace engine::platform {
namespace {
std::function<void(const QString &)> g_writer;
}

QCoro::Task<> setClipboardText(QString text)
{
    if (g_writer) {
        g_writer(text);
        co_return;
    }
    // The cast gives null under a plain QCoreApplication or with no application, which leads to
    // the exception below.
    QClipboard *clipboard = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::clipboard()
        : nullptr;
    if (!clipboard)
        throw PlatformException(QStringLiteral("CLIPBOARD"),
                                QStringLiteral("No clipboard is available"));
    clipboard->setText(text, QClipboard::Clipboard);
    co_return;
}

void setClipboardWriterForTesting(std::function<void(const QString &)> writer)
{
    g_writer = std::move(writer);
}

} // namespace engine::platform
