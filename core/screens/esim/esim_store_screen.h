#pragma once

#include "core/screens/esim/esim_purchase_sheet.h"
#include "core/services/esim_models.h"
#include "engine/ui/modal.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <qcorofwd.h>

namespace engine::ui {
class TabView;
}

namespace kelvane {

class EsimPlansTab;
class EsimProfilesTab;

// The "eSIM 5G" tab: a store of data plans with a region filter and a purchase sheet, and the
// user's issued profiles with their codes and a shortcut to the VPN server recommended for each.
// Built afresh each time the tab is shown, so filter, tab and plans start over; profiles and
// purchases live in KelvaneEsimService.
class EsimStoreScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString userId READ userId)
public:
    using ConnectRecommendedServer = std::function<void(const QString &serverId)>;
    enum Tab { PlansTab = 0, MyEsimsTab = 1 };
    static inline const QString kAllRegions = QStringLiteral("Todos");

    EsimStoreScreen(const QString &userId, ConnectRecommendedServer onConnectRecommendedServer,
                    QWidget *parent = nullptr);
    ~EsimStoreScreen() override;

    // "Todos", then the four regions of the catalog.
    static const QStringList &regions();
    // Every plan for "Todos"; otherwise the plans of exactly that region, in order.
    static QList<EsimPlan> filterPlans(const QList<EsimPlan> &plans, const QString &region);

    // The shell passes the user id again on every rebuild: it is known only once loaded.
    void setUserId(const QString &userId) { _userId = userId; }
    QString userId() const { return _userId; }

    // The page's state, for tests and the inspector.
    int currentTab() const;
    QString selectedRegion() const { return _selectedRegion; }
    bool isLoading() const { return _loading; }
    bool isPurchasing() const { return _purchasing; }
    const QList<EsimPlan> &plans() const { return _plans; }
    QList<EsimPlan> _filteredPlans() const;
    engine::ui::TabView *tabView() const { return _tabs; }
    EsimPlansTab *plansTab() const { return _plansTab; }
    EsimProfilesTab *profilesTab() const { return _profilesTab; }
    engine::ui::Modal *purchaseSheet() const { return _sheet; }
    engine::ui::Modal *successDialog() const { return _dialog; }

    void selectRegion(const QString &region);
    void _showPurchaseSheet(const EsimPlan &plan);
    void _showInstallSuccessDialog(const ActiveEsimProfile &profile);

private:
    QWidget *buildHeader() const;
    void wireProfileActions();
    QCoro::Task<void> _initData();
    QCoro::Task<void> purchase(EsimPlan plan);
    QCoro::Task<void> installAndTell(ActiveEsimProfile profile, QString message, QColor colour);
    void copyActivationCode(const ActiveEsimProfile &profile);
    void setLoading(bool loading);
    void setPurchasing(bool purchasing);
    void showPlans();
    bool isOnDisplay() const;

    QString _userId;
    ConnectRecommendedServer _onConnectRecommendedServer;
    QList<EsimPlan> _plans;
    QString _selectedRegion = kAllRegions;
    bool _loading = false;
    bool _purchasing = false;

    engine::ui::TabView *_tabs;
    EsimPlansTab *_plansTab;
    EsimProfilesTab *_profilesTab;
    QPointer<engine::ui::Modal> _sheet;
    QPointer<EsimPurchaseSheet> _sheetContent;
    QPointer<engine::ui::Modal> _dialog;
};

} // namespace kelvane
