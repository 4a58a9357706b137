// core's entry point: the one C function the host's engine view calls once core is loaded.

#include "core/app/kelvane_app.h"
#include "core/vpn/kelvane_vpn_service.h"
#include "engine/debug_log.h"
#include "engine/engine_view.h"
#include "engine/ui/theme.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

constexpr int kStarted = 0;
constexpr int kBadContext = 1;

// Started, never awaited: the identity file exists and the id is cached as early as possible.
// A failure here is not fatal; the id is asked for again where it is needed.
QCoro::Task<> loadUserId()
{
    try {
        co_await kelvane::KelvaneVpnService::getUserId();
    } catch (const std::exception &e) {
        engine::log::print(QStringLiteral("Error loading user id: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

extern "C" Q_DECL_EXPORT int kelvane_core_main(engine::EngineContext *context)
{
    if (!context || context->version != engine::kEngineContextVersion || !context->root)
        return kBadContext;
    // 1. The toolkit: channels first, so everything below can reach the host.
    if (context->messenger)
        engine::setCoreMessenger(context->messenger);
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        engine::ui::applyTheme(*app);
    // 2. Edge-to-edge system bars: a mobile request with nothing to do on the desktop.
    // 3. The user id, without waiting.
    loadUserId();
    // 4. The root, shown at once.
    QWidget *root = context->root;
    if (!root->layout()) {
        auto *layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    root->layout()->addWidget(new kelvane::KelvaneApp(root));
    engine::log::print(QStringLiteral("Kelvane core started"));
    return kStarted;
}
