#pragma once

#include "core/services/esim_models.h"

#include <functional>

class QWidget;

namespace engine::ui {
class Modal;
}

namespace kelvane {

// The dialog that follows a purchase: the plan and size, the ICCID and the activation code, and
// "Depois" (close) or "Instalar 1-Click" (close, then `onInstall`).
engine::ui::Modal *showInstallSuccessDialog(QWidget *anchor, const ActiveEsimProfile &profile,
                                            std::function<void()> onInstall);

} // namespace kelvane
