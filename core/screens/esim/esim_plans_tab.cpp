#include "core/screens/esim/esim_plans_tab.h"

#include "core/screens/esim/esim_plan_card.h"
#include "engine/ui/chip.h"
#include "engine/ui/flow_layout.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/spinner.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace kelvane {

namespace {
constexpr int kChipSpacing = 8;
constexpr int kCardSpacing = 14;
constexpr int kListBottom = 20;
constexpr int kSpinnerDiameter = 36;
} // namespace

EsimPlansTab::EsimPlansTab(const QStringList &regions, QWidget *parent)
    : QWidget(parent),
      _body(new QStackedLayout),
      _spinnerPage(new QWidget),
      _list(new QWidget),
      _listLayout(new QVBoxLayout(_list))
{
    setObjectName(QStringLiteral("esimPlansTab"));

    auto *spinnerColumn = new QVBoxLayout(_spinnerPage);
    auto *spinner = new engine::ui::Spinner(nullptr, kSpinnerDiameter);
    spinner->setObjectName(QStringLiteral("plansSpinner"));
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);

    _listLayout->setContentsMargins(0, 0, 0, kListBottom);
    _listLayout->setSpacing(kCardSpacing);
    _body->addWidget(_spinnerPage);
    _body->addWidget(engine::ui::makeVerticalScroll(_list, QStringLiteral("plansScroll")));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCardSpacing);
    column->addWidget(buildChipRow(regions));
    column->addLayout(_body, 1);
}

QWidget *EsimPlansTab::buildChipRow(const QStringList &regions)
{
    // One row at the usual window width; a narrower window wraps the chips rather than cut them.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("regionChips"));
    auto *layout = new engine::ui::FlowLayout(row, kChipSpacing, kChipSpacing);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString &region : regions) {
        auto *chip = new engine::ui::Chip(region);
        chip->setObjectName(QStringLiteral("regionChip_") + region);
        chip->setCheckable(true);
        // Any tap chooses the region, the selected chip's too; the page sets the checks.
        connect(chip, &QAbstractButton::clicked, this,
                [this, region] { Q_EMIT regionChosen(region); });
        layout->addWidget(chip);
        _chips.append(chip);
    }
    return row;
}

void EsimPlansTab::setSelectedRegion(const QString &region)
{
    for (engine::ui::Chip *chip : std::as_const(_chips))
        chip->setChecked(chip->text() == region);
}

void EsimPlansTab::setLoading(bool loading)
{
    _body->setCurrentIndex(loading ? 0 : 1);
}

bool EsimPlansTab::isShowingSpinner() const
{
    return _body->currentIndex() == 0;
}

void EsimPlansTab::setPlans(const QList<EsimPlan> &plans)
{
    // A chip tap redraws the list from inside the chip's click; the old cards go afterwards.
    while (QLayoutItem *item = _listLayout->takeAt(0)) {
        engine::ui::retireWidget(item->widget());
        delete item;
    }
    for (const EsimPlan &plan : plans) {
        auto *card = new EsimPlanCard(plan, _list);
        connect(card, &EsimPlanCard::activateRequested, this,
                [this, plan] { Q_EMIT activateRequested(plan); });
        _listLayout->addWidget(card);
    }
    _listLayout->addStretch(1);
}

QList<EsimPlanCard *> EsimPlansTab::cards() const
{
    return _list->findChildren<EsimPlanCard *>(Qt::FindDirectChildrenOnly);
}

} // namespace kelvane
