#pragma once

#include "core/screens/kill_switch_overlay.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kelvane {

class ConnectionController;
class NavigationBar;

// The home of the app: the visible tab's page above a five-tab bottom bar, and the kill-switch
// overlay over the page (never over the bar) while the kill switch holds. It owns the connection
// controller and hands its state and operations to the pages; only the visible page exists.
class MainNavigationScreen : public QWidget
{
    Q_OBJECT
public:
    enum Tab { HomeTab = 0, ServersTab, EsimTab, PrivateAiTab, SettingsTab, TabCount };
    static inline const QString kLocalUserId = QStringLiteral("usr_local");

    explicit MainNavigationScreen(QWidget *parent = nullptr);
    ~MainNavigationScreen() override;

    ConnectionController *controller() const { return _controller; }
    NavigationBar *navigationBar() const { return _bar; }
    QWidget *body() const { return _body; }
    QWidget *currentPage() const { return _page; }
    int currentPageIndex() const { return _pageIndex; }
    KillSwitchOverlay *killSwitchOverlay() const { return _overlay; }

    // The tab switch of the bar and of the home page's entry cards.
    void selectTab(int index);
    // What the eSIM tab is given: the cached user id, or "usr_local" until it is known.
    static QString esimUserId();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *createPage(int index);
    void refreshPage();
    void refreshOverlay();
    void showSnackBar(const QString &message);

    ConnectionController *_controller;
    QWidget *_body;
    NavigationBar *_bar;
    QPointer<QWidget> _page;
    int _pageIndex = -1;
    QPointer<KillSwitchOverlay> _overlay;
};

} // namespace kelvane
