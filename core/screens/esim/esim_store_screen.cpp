#include "core/screens/esim/esim_store_screen.h"

#include "core/screens/esim/esim_install_dialog.h"
#include "core/screens/esim/esim_plans_tab.h"
#include "core/screens/esim/esim_profiles_tab.h"
#include "core/screens/esim/esim_purchase_sheet.h"
#include "core/services/esim_catalog.h"
#include "core/services/esim_service.h"
#include "engine/platform/clipboard.h"
#include "engine/ui/card.h"
#include "engine/ui/icons.h"
#include "engine/ui/modal.h"
#include "engine/ui/pill_badge.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/tab_view.h"
#include "engine/ui/text.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;
using namespace std::chrono_literals;

namespace {
constexpr int kEsimStorePageMargin = 20;
constexpr int kEsimStoreSpacing = 16;
constexpr int kHeaderIconSize = 30;
constexpr int kHeaderIconBox = 52;
constexpr int kHeaderIconRadius = 14;
constexpr int kEsimStoreBadgeTextSize = 10;
constexpr int kBadgeGap = 10;
constexpr qreal kHeaderIconTint = 0.15;
constexpr qreal kHeaderIconOutline = 0.45;
constexpr engine::ui::TextStyle kEsimStoreTitleStyle {24, QFont::Bold, palette::kWhite};
constexpr engine::ui::SnackBarQueue::Millis kCopiedSnackDuration = 4000ms;

const QString kInstalledFromDialog =
    QStringLiteral("Código LPA copiado! Vá em Ajustes > Celular > Adicionar eSIM.");
const QString kInstalledFromCard =
    QStringLiteral("Código LPA copiado! Adicione em Ajustes > Celular.");
const QString kCopied = QStringLiteral("Código LPA copiado para a área de transferência!");

// The copy is not waited for; a clipboard that cannot be had only loses the copy.
QCoro::Task<> copyWithoutWaiting(QString text)
{
    try {
        co_await engine::platform::setClipboardText(std::move(text));
    } catch (const std::exception &) {
    }
}
} // namespace

EsimStoreScreen::EsimStoreScreen(const QString &userId,
                                 ConnectRecommendedServer onConnectRecommendedServer,
                                 QWidget *parent)
    : QWidget(parent),
      _userId(userId),
      _onConnectRecommendedServer(std::move(onConnectRecommendedServer)),
      _plans(builtInEsimCatalog()),
      _tabs(new engine::ui::TabView),
      _plansTab(new EsimPlansTab(regions())),
      _profilesTab(new EsimProfilesTab)
{
    setObjectName(QStringLiteral("esimStoreScreen"));
    _tabs->setObjectName(QStringLiteral("esimTabs"));
    _tabs->addTab(_plansTab, QStringLiteral("Planos de Internet"),
                  QStringLiteral("esimPlansTabButton"));
    _tabs->addTab(_profilesTab, QStringLiteral("Meus eSIMs Ativos"),
                  QStringLiteral("esimProfilesTabButton"));

    connect(_plansTab, &EsimPlansTab::regionChosen, this, &EsimStoreScreen::selectRegion);
    connect(_plansTab, &EsimPlansTab::activateRequested, this,
            &EsimStoreScreen::_showPurchaseSheet);
    wireProfileActions();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kEsimStorePageMargin, kEsimStorePageMargin, kEsimStorePageMargin, 0);
    column->setSpacing(kEsimStoreSpacing);
    column->addWidget(buildHeader());
    column->addWidget(_tabs, 1);

    // The built-in catalog is held but not shown: the spinner stands until the plans are in.
    _plansTab->setSelectedRegion(_selectedRegion);
    _initData();
}

EsimStoreScreen::~EsimStoreScreen()
{
    // Sheets and dialogs sit on the window, not on the page: they go with it.
    if (_sheet)
        _sheet->close();
    if (_dialog)
        _dialog->close();
}

const QStringList &EsimStoreScreen::regions()
{
    static const QStringList list {kAllRegions, QStringLiteral("Brasil"), QStringLiteral("EUA"),
                                   QStringLiteral("Europa"), QStringLiteral("Global")};
    return list;
}

QList<EsimPlan> EsimStoreScreen::filterPlans(const QList<EsimPlan> &plans, const QString &region)
{
    if (region == kAllRegions)
        return plans;
    QList<EsimPlan> kept;
    for (const EsimPlan &plan : plans) {
        if (plan.region == region)
            kept.append(plan);
    }
    return kept;
}

QList<EsimPlan> EsimStoreScreen::_filteredPlans() const
{
    return filterPlans(_plans, _selectedRegion);
}

int EsimStoreScreen::currentTab() const
{
    return _tabs->currentIndex();
}

QWidget *EsimStoreScreen::buildHeader() const
{
    auto *iconBox = new engine::ui::Card;
    iconBox->setFixedSize(kHeaderIconBox, kHeaderIconBox);
    iconBox->setRadius(kHeaderIconRadius);
    iconBox->setBackground(palette::withOpacity(palette::kGreen, kHeaderIconTint));
    iconBox->setBorderColor(palette::withOpacity(palette::kGreen, kHeaderIconOutline));
    auto *iconLayout = new QVBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(
        new engine::ui::IconLabel(QStringLiteral("sim_card"), palette::kGreen, kHeaderIconSize), 0,
        Qt::AlignCenter);

    auto *badge = new engine::ui::PillBadge(QStringLiteral("5G GLOBAL"), palette::kGreen);
    badge->setTextSize(kEsimStoreBadgeTextSize);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(kBadgeGap);
    titleRow->addWidget(
        engine::ui::makeLabel(QStringLiteral("Kelvane eSIM"), kEsimStoreTitleStyle));
    titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    auto *subtitle = engine::ui::makeLabel(
        QStringLiteral("Internet móvel 5G + VPN blindada no Brasil e em +130 países"),
        engine::ui::text::kCaption);
    subtitle->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addLayout(titleRow);
    texts->addWidget(subtitle);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("esimHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kEsimStoreSpacing - 2);
    row->addWidget(iconBox, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    return header;
}

void EsimStoreScreen::wireProfileActions()
{
    connect(_profilesTab, &EsimProfilesTab::showPlansRequested, this, &EsimStoreScreen::showPlans);
    connect(_profilesTab, &EsimProfilesTab::installRequested, this,
            [this](const ActiveEsimProfile &profile) {
                installAndTell(profile, kInstalledFromCard, palette::kAccent);
            });
    connect(_profilesTab, &EsimProfilesTab::copyRequested, this,
            &EsimStoreScreen::copyActivationCode);
    connect(_profilesTab, &EsimProfilesTab::connectRequested, this,
            [this](const QString &serverId) {
                if (_onConnectRecommendedServer)
                    _onConnectRecommendedServer(serverId);
            });
}

QCoro::Task<void> EsimStoreScreen::_initData()
{
    QPointer<EsimStoreScreen> self(this);
    setLoading(true);
    co_await KelvaneEsimService::loadLocalEsims();
    QList<EsimPlan> plans = co_await KelvaneEsimService::fetchPlans();
    if (!self || !self->isOnDisplay())
        co_return;
    self->_plans = std::move(plans);
    self->_plansTab->setPlans(self->_filteredPlans());
    self->setLoading(false);
}

void EsimStoreScreen::selectRegion(const QString &region)
{
    _selectedRegion = region;
    _plansTab->setSelectedRegion(region);
    _plansTab->setPlans(_filteredPlans());
}

void EsimStoreScreen::_showPurchaseSheet(const EsimPlan &plan)
{
    if (_sheet)
        _sheet->close();
    auto *content = new EsimPurchaseSheet(plan, _purchasing);
    connect(content, &EsimPurchaseSheet::purchaseRequested, this, [this, plan] { purchase(plan); });
    _sheetContent = content;
    _sheet = engine::ui::Modal::showBottomSheet(this, content);
}

QCoro::Task<void> EsimStoreScreen::purchase(EsimPlan plan)
{
    // One purchase at a time; a sheet opened meanwhile shows the running one.
    if (_purchasing)
        co_return;
    QPointer<EsimStoreScreen> self(this);
    setPurchasing(true);
    const ActiveEsimProfile profile =
        co_await KelvaneEsimService::purchaseAndProvisionEsim(std::move(plan), _userId);
    // The service has listed and stored the profile whatever happens to the page.
    if (!self || !self->isOnDisplay())
        co_return;
    // Also when the sheet was dismissed meanwhile: the user asked for this profile, so the page
    // shows it in the list with its code on top.
    self->setPurchasing(false);
    if (self->_sheet)
        self->_sheet->close();
    self->_tabs->setCurrentIndex(MyEsimsTab);
    self->_showInstallSuccessDialog(profile);
}

void EsimStoreScreen::_showInstallSuccessDialog(const ActiveEsimProfile &profile)
{
    QPointer<EsimStoreScreen> self(this);
    _dialog = showInstallSuccessDialog(this, profile, [self, profile] {
        if (self)
            self->installAndTell(profile, kInstalledFromDialog, palette::kGreen);
    });
}

QCoro::Task<void> EsimStoreScreen::installAndTell(ActiveEsimProfile profile, QString message,
                                                  QColor colour)
{
    QPointer<EsimStoreScreen> self(this);
    try {
        co_await KelvaneEsimService::triggerDirectInstall(std::move(profile));
    } catch (const std::exception &) {
        // Neither clipboard attempt worked: nothing was copied, so nothing is claimed.
        co_return;
    }
    if (self && self->isOnDisplay())
        engine::ui::SnackBarQueue::of(self)->show(message, colour);
}

void EsimStoreScreen::copyActivationCode(const ActiveEsimProfile &profile)
{
    copyWithoutWaiting(profile.lpaString);
    engine::ui::SnackBarQueue::of(this)->show(kCopied, palette::kGreen, kCopiedSnackDuration);
}

void EsimStoreScreen::setLoading(bool loading)
{
    _loading = loading;
    _plansTab->setLoading(loading);
}

void EsimStoreScreen::setPurchasing(bool purchasing)
{
    _purchasing = purchasing;
    if (_sheetContent)
        _sheetContent->setPurchasing(purchasing);
}

void EsimStoreScreen::showPlans()
{
    _tabs->setCurrentIndex(PlansTab);
}

bool EsimStoreScreen::isOnDisplay() const
{
    // The shell takes a page it leaves off the screen with an explicit hide; a page still being
    // built has been neither shown nor hidden yet.
    return !(isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide));
}

} // namespace kelvane
