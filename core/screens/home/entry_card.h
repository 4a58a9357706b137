#pragma once

#include "engine/ui/card.h"

namespace kelvane {

// A tappable card that leads somewhere: symbol, title with an optional badge, subtitle, chevron.
class EntryCard : public engine::ui::Card
{
    Q_OBJECT
public:
    struct Look
    {
        QString iconName;
        QColor iconColour;
        QString title;
        QString badge; // empty: none
        QColor badgeColour;
        QString subtitle;
    };

    explicit EntryCard(const Look &look, QWidget *parent = nullptr);
};

} // namespace kelvane
