#pragma once

#include "engine/ui/cover.h"

#include <functional>

class QLabel;
class QPushButton;

namespace engine::ui {
class Spinner;
}

namespace kelvane {

// Covers the shell's body while the kill switch holds the app after an unexpected drop: it
// explains, shows the automatic reconnect (a spinner) or offers a retry, and always offers to
// disconnect. Nothing beneath it can be operated; the bottom bar stays outside it.
class KillSwitchOverlay : public engine::ui::Cover
{
    Q_OBJECT
public:
    KillSwitchOverlay(QWidget *body, std::function<void()> onRetry,
                      std::function<void()> onDisconnect);

    void setReconnecting(bool reconnecting);
    bool isReconnecting() const { return _reconnecting; }
    QString explanation() const;

private:
    std::function<void()> _onRetry;
    std::function<void()> _onDisconnect;
    QLabel *_explanation;
    engine::ui::Spinner *_spinner;
    QPushButton *_retry;
    bool _reconnecting = false;
};

} // namespace kelvane
