#include "core/screens/esim/esim_profiles_tab.h"

#include "core/screens/esim/esim_profile_card.h"
#include "core/services/esim_service.h"
#include "engine/ui/icons.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kEsimProfilesTabCardSpacing = 14;
constexpr int kEsimProfilesTabListBottom = 20;
constexpr int kEmptyIconSize = 72;
constexpr int kEmptySpacing = 14;
constexpr int kEmptyTop = 48;
constexpr qreal kEmptyIconOpacity = 0.6;
constexpr engine::ui::TextStyle kEmptyTitleStyle {18, QFont::Bold, palette::kWhite};
} // namespace

EsimProfilesTab::EsimProfilesTab(QWidget *parent)
    : QWidget(parent), _content(new QWidget), _contentLayout(new QVBoxLayout(_content))
{
    setObjectName(QStringLiteral("esimProfilesTab"));
    _contentLayout->setContentsMargins(0, 0, 0, kEsimProfilesTabListBottom);
    _contentLayout->setSpacing(kEsimProfilesTabCardSpacing);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(engine::ui::makeVerticalScroll(_content, QStringLiteral("profilesScroll")));

    KelvaneEsimService::myEsimsNotifier().subscribe(
        this, [this](const QList<ActiveEsimProfile> &profiles) { rebuild(profiles); });
    rebuild(KelvaneEsimService::myEsimsNotifier().value());
}

void EsimProfilesTab::rebuild(const QList<ActiveEsimProfile> &profiles)
{
    while (QLayoutItem *item = _contentLayout->takeAt(0)) {
        engine::ui::retireWidget(item->widget());
        delete item;
    }
    if (profiles.isEmpty()) {
        _contentLayout->addWidget(buildEmptyState());
    } else {
        for (const ActiveEsimProfile &profile : profiles) {
            auto *card = new EsimProfileCard(profile, _content);
            connect(card, &EsimProfileCard::installRequested, this,
                    [this, profile] { Q_EMIT installRequested(profile); });
            connect(card, &EsimProfileCard::copyRequested, this,
                    [this, profile] { Q_EMIT copyRequested(profile); });
            connect(card, &EsimProfileCard::connectRequested, this,
                    [this, profile] { Q_EMIT connectRequested(profile.recommendedVpnServerId); });
            _contentLayout->addWidget(card);
        }
    }
    _contentLayout->addStretch(1);
}

QWidget *EsimProfilesTab::buildEmptyState()
{
    auto *empty = new QWidget(_content);
    empty->setObjectName(QStringLiteral("esimEmptyState"));
    auto *title =
        engine::ui::makeLabel(QStringLiteral("Nenhum eSIM ativo no momento"), kEmptyTitleStyle);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    auto *hint = engine::ui::makeLabel(
        QStringLiteral("Escolha um plano nacional ou internacional na aba ao lado para instalar "
                       "internet 5G em segundos no seu aparelho."),
        engine::ui::text::kSecondary);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    auto *showPlans = new QPushButton(QStringLiteral("Ver Planos 5G"));
    showPlans->setObjectName(QStringLiteral("showPlansButton"));
    showPlans->setCursor(Qt::PointingHandCursor);
    connect(showPlans, &QPushButton::clicked, this, &EsimProfilesTab::showPlansRequested);

    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(0, kEmptyTop, 0, 0);
    column->setSpacing(kEmptySpacing);
    column->addWidget(new engine::ui::IconLabel(
                          QStringLiteral("sim_card"),
                          palette::withOpacity(palette::kGrey, kEmptyIconOpacity), kEmptyIconSize),
                      0, Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(hint);
    column->addSpacing(kEmptySpacing / 2);
    column->addWidget(showPlans, 0, Qt::AlignHCenter);
    return empty;
}

bool EsimProfilesTab::isShowingEmptyState() const
{
    return _content->findChild<QWidget *>(QStringLiteral("esimEmptyState"),
                                          Qt::FindDirectChildrenOnly) != nullptr;
}

QList<EsimProfileCard *> EsimProfilesTab::cards() const
{
    return _content->findChildren<EsimProfileCard *>(Qt::FindDirectChildrenOnly);
}

} // namespace kelvane
