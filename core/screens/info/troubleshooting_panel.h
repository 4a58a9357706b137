#pragma once

#include "engine/ui/card.h"

#include <QList>

namespace kelvane {

// The help page's troubleshooting advice: a rounded panel headed by a wrench and
// "Troubleshooting", one entry per problem (an accent dot, the problem, the advice below it).
class TroubleshootingPanel : public engine::ui::Card
{
    Q_OBJECT
public:
    struct Entry
    {
        QString problem;
        QString advice;
    };

    explicit TroubleshootingPanel(const QList<Entry> &entries, QWidget *parent = nullptr);
};

} // namespace kelvane
