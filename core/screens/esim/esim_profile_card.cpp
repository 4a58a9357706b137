#include "core/screens/esim/esim_profile_card.h"

#include "core/screens/esim/esim_button.h"
#include "core/screens/esim/esim_format.h"
#include "core/screens/esim/text_link_button.h"
#include "engine/ui/icons.h"
#include "engine/ui/pill_badge.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;
namespace text = engine::ui::text;

namespace {
constexpr int kEsimProfileCardFlagSize = 30;
constexpr int kEsimProfileCardGap = 12;
constexpr int kEsimProfileCardBadgeTextSize = 10;
constexpr int kBarHeight = 8;
constexpr engine::ui::TextStyle kEsimProfileCardNameStyle {16, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kDataStyle {13, QFont::Medium, palette::kWhite};

QPushButton *actionButton(const QString &label, const QString &iconName, const QString &name)
{
    QPushButton *button = makeEsimButton(label, iconName, name);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 10px 8px; }"));
    return button;
}
} // namespace

EsimUsageBar::EsimUsageBar(double fraction, QWidget *parent) : QWidget(parent), _fraction(fraction)
{
    setObjectName(QStringLiteral("usageBar"));
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize EsimUsageBar::sizeHint() const
{
    return {100, kBarHeight};
}

void EsimUsageBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    p.setBrush(palette::kBorder);
    p.drawRoundedRect(rect(), radius, radius);
    QLinearGradient fill(0, 0, width(), 0);
    fill.setColorAt(0, palette::kGreen);
    fill.setColorAt(1, palette::kLightBlue);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), radius, radius);
}

EsimProfileCard::EsimProfileCard(const ActiveEsimProfile &profile, QWidget *parent)
    : Card(parent), _profile(profile), _bar(new EsimUsageBar(esim_format::remainingShare(profile)))
{
    setObjectName(QStringLiteral("profileCard_") + profile.orderId);

    auto *data = new QHBoxLayout;
    auto *remaining =
        engine::ui::makeLabel(QStringLiteral("Dados Restantes: ") + profile.remainingGbFormatted() +
                                  QStringLiteral(" de ") + profile.totalGbFormatted(),
                              kDataStyle);
    remaining->setObjectName(QStringLiteral("remainingData"));
    data->addWidget(remaining, 1);
    data->addWidget(engine::ui::makeLabel(
        QString::number(profile.validityDays) + QStringLiteral(" dias"), text::kCaption));

    auto *connectVpn = new TextLinkButton(
        QStringLiteral("shield"),
        QStringLiteral("Ativar Túnel VPN Recomendado (Acesso a Bancos BR)"), palette::kAccent);
    connectVpn->setObjectName(QStringLiteral("recommendedVpnButton"));
    connect(connectVpn, &QAbstractButton::clicked, this, &EsimProfileCard::connectRequested);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kDefaultPadding, kDefaultPadding, kDefaultPadding,
                               kDefaultPadding / 2);
    column->setSpacing(kEsimProfileCardGap);
    column->addLayout(buildHeading());
    column->addLayout(data);
    column->addWidget(_bar);
    column->addLayout(buildActions());
    column->addWidget(connectVpn);
}

QLayout *EsimProfileCard::buildHeading() const
{
    auto *flag = engine::ui::makeLabel(_profile.flagEmoji);
    flag->setFont(engine::ui::emojiFont(kEsimProfileCardFlagSize));
    auto *name = engine::ui::makeLabel(_profile.countryName, kEsimProfileCardNameStyle);
    name->setWordWrap(true);
    auto *iccid = engine::ui::makeLabel(QStringLiteral("ICCID: ") + _profile.iccid, text::kCaption);
    iccid->setObjectName(QStringLiteral("profileIccid"));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(name);
    names->addWidget(iccid);
    auto *badge = new engine::ui::PillBadge(QStringLiteral("ATIVO 5G"), palette::kGreen);
    badge->setTextSize(kEsimProfileCardBadgeTextSize);

    auto *row = new QHBoxLayout;
    row->setSpacing(kEsimProfileCardGap);
    row->addWidget(flag, 0, Qt::AlignTop);
    row->addLayout(names, 1);
    row->addWidget(badge, 0, Qt::AlignTop);
    return row;
}

QLayout *EsimProfileCard::buildActions()
{
    auto *install =
        actionButton(QStringLiteral("Instalar 1-Click"), QStringLiteral("install_mobile"),
                     QStringLiteral("installProfileButton"));
    connect(install, &QPushButton::clicked, this, &EsimProfileCard::installRequested);
    auto *copy = actionButton(QStringLiteral("Copiar LPA"), QStringLiteral("content_copy"),
                              QStringLiteral("copyLpaButton"));
    copy->setStyleSheet(QStringLiteral("QPushButton { background: %1; padding: 10px 8px; }")
                            .arg(palette::kBorder.name()));
    connect(copy, &QPushButton::clicked, this, &EsimProfileCard::copyRequested);

    auto *row = new QHBoxLayout;
    row->setSpacing(kEsimProfileCardGap);
    row->addWidget(install, 1);
    row->addWidget(copy, 1);
    return row;
}

} // namespace kelvane
