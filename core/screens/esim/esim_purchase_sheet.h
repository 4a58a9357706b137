#pragma once

#include "core/services/esim_models.h"

#include <QWidget>

namespace engine::ui {
class BigButton;
}

namespace kelvane {

// The content of the purchase sheet: the plan, the travel combo, its selling points, the total
// and the buy button, which turns into a spinner with "Emitindo Perfil eSIM 5G..." and takes no
// presses while the purchase runs.
class EsimPurchaseSheet : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kGovernmentPortal = QStringLiteral("gov.br");

    EsimPurchaseSheet(const EsimPlan &plan, bool purchasing, QWidget *parent = nullptr);

    const EsimPlan &plan() const { return _plan; }
    void setPurchasing(bool purchasing);
    engine::ui::BigButton *purchaseButton() const { return _button; }

    static QString comboText();

Q_SIGNALS:
    void purchaseRequested();

private:
    QWidget *buildCombo() const;
    QWidget *buildFeatures() const;

    EsimPlan _plan;
    engine::ui::BigButton *_button;
};

} // namespace kelvane
