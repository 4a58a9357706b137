#pragma once

#include "engine/ui/card.h"

namespace kelvane {

// One contact action of the help page: an accent icon, a bold title and a small grey subtitle on
// a rounded panel that reacts as a whole to a tap (`clicked`).
class ContactCard : public engine::ui::Card
{
    Q_OBJECT
public:
    ContactCard(const QString &iconName, const QString &title, const QString &subtitle,
                QWidget *parent = nullptr);
};

} // namespace kelvane
