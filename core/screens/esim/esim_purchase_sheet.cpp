#include "core/screens/esim/esim_purchase_sheet.h"

#include "core/screens/esim/esim_format.h"
#include "engine/ui/big_button.h"
#include "engine/ui/card.h"
#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;
namespace text = engine::ui::text;

namespace {
constexpr int kEsimPurchaseSheetFlagSize = 48;
constexpr int kEsimPurchaseSheetSpacing = 12;
constexpr int kFeatureGap = 10;
constexpr int kComboIconSize = 26;
constexpr int kEsimPurchaseSheetCheckSize = 18;
constexpr qreal kComboTint = 0.12;
constexpr qreal kComboOutline = 0.5;
constexpr engine::ui::TextStyle kEsimPurchaseSheetNameStyle {20, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kComboStyle {13, QFont::Medium, palette::kWhite};
constexpr engine::ui::TextStyle kTotalStyle {22, QFont::Bold, palette::kGreen};
const QString kBuyText = QStringLiteral("Comprar e Emitir eSIM Agora");
const QString kBusyText = QStringLiteral("Emitindo Perfil eSIM 5G...");

QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}
} // namespace

EsimPurchaseSheet::EsimPurchaseSheet(const EsimPlan &plan, bool purchasing, QWidget *parent)
    : QWidget(parent), _plan(plan), _button(new engine::ui::BigButton)
{
    setObjectName(QStringLiteral("purchaseSheet"));

    auto *flag = engine::ui::makeLabel(plan.flagEmoji);
    flag->setFont(engine::ui::emojiFont(kEsimPurchaseSheetFlagSize));
    auto *name = wrapped(engine::ui::makeLabel(plan.countryName, kEsimPurchaseSheetNameStyle));
    name->setAlignment(Qt::AlignHCenter);
    auto *terms = wrapped(engine::ui::makeLabel(
        QString::number(plan.dataGb) + QStringLiteral(" GB • Validade de ") +
            QString::number(plan.validityDays) + QStringLiteral(" dias • ") + plan.networkType,
        text::kSecondary));
    terms->setAlignment(Qt::AlignHCenter);

    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(palette::kBorder.name()));

    auto *total = new QHBoxLayout;
    total->addWidget(
        engine::ui::makeLabel(QStringLiteral("Total (Ativação Imediata)"), text::kSubtitle), 1);
    auto *price = engine::ui::makeLabel(esim_format::priceBrl(plan.priceBrl), kTotalStyle);
    price->setObjectName(QStringLiteral("purchaseTotal"));
    total->addWidget(price);

    _button->setObjectName(QStringLiteral("purchaseButton"));
    connect(_button, &engine::ui::BigButton::clicked, this, [this] {
        if (!_button->isBusy())
            Q_EMIT purchaseRequested();
    });
    setPurchasing(purchasing);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(kEsimPurchaseSheetSpacing);
    column->addWidget(flag, 0, Qt::AlignHCenter);
    column->addWidget(name);
    column->addWidget(terms);
    column->addWidget(buildCombo());
    column->addWidget(buildFeatures());
    column->addWidget(divider);
    column->addLayout(total);
    column->addWidget(_button);
}

void EsimPurchaseSheet::setPurchasing(bool purchasing)
{
    _button->setBusy(purchasing);
    _button->setText(purchasing ? kBusyText : kBuyText);
    _button->setIconName(purchasing ? QString() : QStringLiteral("sim_card_download"));
}

QString EsimPurchaseSheet::comboText()
{
    return QStringLiteral("Combo Viagem Blindada Incluso: Use seus dados 5G com o túnel Kelvane "
                          "para acessar Nubank, Itaú e ") +
        kGovernmentPortal + QStringLiteral(" de qualquer lugar sem bloqueios.");
}

QWidget *EsimPurchaseSheet::buildCombo() const
{
    auto *box = new engine::ui::Card;
    box->setObjectName(QStringLiteral("comboBox"));
    box->setBackground(palette::withOpacity(palette::kAccent, kComboTint));
    box->setBorderColor(palette::withOpacity(palette::kAccent, kComboOutline));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(kEsimPurchaseSheetSpacing, kEsimPurchaseSheetSpacing,
                            kEsimPurchaseSheetSpacing, kEsimPurchaseSheetSpacing);
    row->setSpacing(kEsimPurchaseSheetSpacing);
    row->addWidget(
        new engine::ui::IconLabel(QStringLiteral("shield"), palette::kAccent, kComboIconSize), 0,
        Qt::AlignTop);
    row->addWidget(wrapped(engine::ui::makeLabel(comboText(), kComboStyle)), 1);
    return box;
}

QWidget *EsimPurchaseSheet::buildFeatures() const
{
    auto *features = new QWidget;
    features->setObjectName(QStringLiteral("planFeatures"));
    auto *column = new QVBoxLayout(features);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFeatureGap);
    for (const QString &feature : _plan.features) {
        auto *row = new QHBoxLayout;
        row->setSpacing(kFeatureGap);
        row->addWidget(new engine::ui::IconLabel(QStringLiteral("check_circle"), palette::kGreen,
                                                 kEsimPurchaseSheetCheckSize),
                       0, Qt::AlignTop);
        row->addWidget(wrapped(engine::ui::makeLabel(feature, text::kBody)), 1);
        column->addLayout(row);
    }
    return features;
}

} // namespace kelvane
