#pragma once

#include "core/l10n/app_localizations.h"
#include "core/screens/settings/language_entries.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace engine::ui {
class Modal;
}

namespace kelvane {

class SettingsSection;

// The page of the Settings tab: one scrolling column of titled groups of rows. Its texts follow
// the app's language and it rebuilds when the language changes. The kill switch and DNS Shield
// rows show and set the app-wide values; auto-connect and push notifications are this page's
// own and start over (off, on) each time the tab is opened. The other rows open pages above
// the shell or small dialogs.
class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kAppVersion = QStringLiteral("1.0.1 (8)");
    static constexpr int kDiagnosticsLatency = 15;

    explicit SettingsScreen(QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // The texts shown now: the app's language, or English outside an app.
    const AppLocalizations &localizations() const { return _l10n; }
    const QList<LanguageEntry> &languages() const { return settingsLanguages(); }
    // The entry of the app's language.
    const LanguageEntry &currentLanguageEntry() const;
    bool autoConnect() const { return _autoConnect; }
    bool pushNotifications() const { return _pushNotifications; }
    const QList<SettingsSection *> &sections() const { return _sections; }
    // The dialogs while they are open (not while they close).
    engine::ui::Modal *languageSelector() const;
    engine::ui::Modal *splitTunnelingDialog() const;

    void _showLanguageSelector();
    void _showSplitTunnelingDialog();

Q_SIGNALS:
    // After each build of the page's content (opening, a language change).
    void rebuilt();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static AppLocalizations localizationsAt(const QWidget *context);
    void followLanguage();
    void _rebuild();
    QWidget *buildContent();
    SettingsSection *buildConnectionSection();
    SettingsSection *buildAccountSection();
    SettingsSection *buildNotificationsSection();
    SettingsSection *buildAboutSection();
    void pushPage(QWidget *page);
    void chooseLanguage(const AppLocalizations &opened, const QString &code);

    AppLocalizations _l10n;
    bool _autoConnect = false;
    bool _pushNotifications = true;
    QScrollArea *_scroll;
    QList<SettingsSection *> _sections;
    QPointer<engine::ui::Modal> _languageDialog;
    QPointer<engine::ui::Modal> _splitDialog;
};

} // namespace kelvane
