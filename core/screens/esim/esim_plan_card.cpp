#include "core/screens/esim/esim_plan_card.h"

#include "core/screens/esim/esim_button.h"
#include "core/screens/esim/esim_format.h"
#include "engine/ui/icons.h"
#include "engine/ui/pill_badge.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;
namespace text = engine::ui::text;

namespace {
constexpr int kEsimPlanCardFlagSize = 34;
constexpr int kEsimPlanCardGap = 12;
constexpr int kPillGap = 8;
constexpr int kBadgeTextSize = 10;
constexpr engine::ui::TextStyle kEsimPlanCardNameStyle {16, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kPriceStyle {22, QFont::Bold, palette::kGreen};
} // namespace

EsimPlanCard::EsimPlanCard(const EsimPlan &plan, QWidget *parent)
    : Card(parent),
      _plan(plan),
      _activate(makeEsimButton(QStringLiteral("Ativar eSIM"), QStringLiteral("bolt"),
                               QStringLiteral("activateEsimButton_") + plan.id))
{
    setObjectName(QStringLiteral("planCard_") + plan.id);
    if (plan.isPopular) {
        setBorderColor(palette::kAccent);
        setBorderWidth(kPopularBorderWidth);
    }

    auto *flag = engine::ui::makeLabel(plan.flagEmoji);
    flag->setFont(engine::ui::emojiFont(kEsimPlanCardFlagSize));
    auto *name = engine::ui::makeLabel(plan.countryName, kEsimPlanCardNameStyle);
    name->setObjectName(QStringLiteral("planName"));
    name->setWordWrap(true);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(kPillGap);
    nameRow->addWidget(name, 1);
    if (plan.isPopular) {
        auto *badge = new engine::ui::PillBadge(QStringLiteral("MAIS VENDIDO"), palette::kOrange);
        badge->setObjectName(QStringLiteral("popularBadge"));
        badge->setTextSize(kBadgeTextSize);
        nameRow->addWidget(badge, 0, Qt::AlignTop);
    }
    auto *network = engine::ui::makeLabel(plan.carrier + QStringLiteral(" • ") + plan.networkType,
                                          text::kCaption);
    network->setWordWrap(true);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    names->addLayout(nameRow);
    names->addWidget(network);
    auto *top = new QHBoxLayout;
    top->setSpacing(kEsimPlanCardGap);
    top->addWidget(flag, 0, Qt::AlignTop);
    top->addLayout(names, 1);

    connect(_activate, &QPushButton::clicked, this, &EsimPlanCard::activateRequested);
    auto *priceBlock = new QVBoxLayout;
    priceBlock->setSpacing(2);
    priceBlock->addWidget(
        engine::ui::makeLabel(QStringLiteral("Pré-pago sem mensalidade"), text::kCaption));
    auto *price = engine::ui::makeLabel(esim_format::priceBrl(plan.priceBrl), kPriceStyle);
    price->setObjectName(QStringLiteral("planPrice"));
    priceBlock->addWidget(price);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(priceBlock, 1);
    bottom->addWidget(_activate, 0, Qt::AlignBottom);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding, kDefaultPadding);
    column->setSpacing(kEsimPlanCardGap);
    column->addLayout(top);
    column->addWidget(buildPills());
    column->addLayout(bottom);
}

QWidget *EsimPlanCard::buildPills() const
{
    auto *pills = new QWidget;
    auto *row = new QHBoxLayout(pills);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kPillGap);
    row->addWidget(new engine::ui::PillBadge(
        QString::number(_plan.dataGb) + QStringLiteral(" GB Dados"), palette::kLightBlue));
    row->addWidget(new engine::ui::PillBadge(
        QString::number(_plan.validityDays) + QStringLiteral(" Dias"), palette::kGreen));
    row->addWidget(new engine::ui::PillBadge(QStringLiteral("Hotspot"), palette::kAmber));
    row->addStretch(1);
    return pills;
}

} // namespace kelvane
