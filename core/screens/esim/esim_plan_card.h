#pragma once

#include "core/services/esim_models.h"
#include "engine/ui/card.h"

class QPushButton;

namespace kelvane {

// One plan of the store: flag and name (with "MAIS VENDIDO" and a thicker blue outline for a
// popular plan), carrier and network, the data, days and hotspot pills, the price and the
// "Ativar eSIM" button, which asks for the purchase sheet.
class EsimPlanCard : public engine::ui::Card
{
    Q_OBJECT
public:
    static constexpr qreal kPopularBorderWidth = 2;

    explicit EsimPlanCard(const EsimPlan &plan, QWidget *parent = nullptr);

    const EsimPlan &plan() const { return _plan; }
    QPushButton *activateButton() const { return _activate; }

Q_SIGNALS:
    void activateRequested();

private:
    QWidget *buildPills() const;

    EsimPlan _plan;
    QPushButton *_activate;
};

} // namespace kelvane
