#pragma once

#include "core/services/esim_models.h"

#include <QList>
#include <QWidget>

class QStackedLayout;
class QVBoxLayout;

namespace engine::ui {
class Chip;
}

namespace kelvane {

class EsimPlanCard;

// The store tab: the row of region chips above either the spinner (while the plans load) or one
// card per plan shown. It only displays; the page decides the region and the plans.
class EsimPlansTab : public QWidget
{
    Q_OBJECT
public:
    explicit EsimPlansTab(const QStringList &regions, QWidget *parent = nullptr);

    void setSelectedRegion(const QString &region);
    void setLoading(bool loading);
    void setPlans(const QList<EsimPlan> &plans);

    bool isShowingSpinner() const;
    QList<engine::ui::Chip *> chips() const { return _chips; }
    QList<EsimPlanCard *> cards() const;

Q_SIGNALS:
    void regionChosen(const QString &region);
    void activateRequested(const EsimPlan &plan);

private:
    QWidget *buildChipRow(const QStringList &regions);

    QList<engine::ui::Chip *> _chips;
    QStackedLayout *_body;
    QWidget *_spinnerPage;
    QWidget *_list;
    QVBoxLayout *_listLayout;
};

} // namespace kelvane
