#pragma once

#include "engine/ui/card.h"

class QLabel;

namespace engine::ui {
class IconLabel;
}

namespace kelvane {

// The Shield at a glance: whether DNS anti-phishing is on, and how much it has blocked. Follows
// the Shield's values by itself, so a switch flipped elsewhere shows without a rebuild.
class ShieldSummary : public engine::ui::Card
{
    Q_OBJECT
public:
    explicit ShieldSummary(QWidget *parent = nullptr);
    void refresh();

    QString statusText() const;
    QString blockedText() const;

private:
    engine::ui::IconLabel *_statusIcon;
    QLabel *_status;
    QLabel *_blocked;
};

} // namespace kelvane
