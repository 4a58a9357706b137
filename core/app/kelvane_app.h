#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace engine::ui {
class PageStack;
}

namespace kelvane {

class MainNavigationScreen;

// The root of core's screens: the page stack with the navigation shell at its bottom (made once,
// kept for the life of the app) and the one piece of app-wide interface state, the language.
// The language lives in memory only: every start begins in English.
class KelvaneApp : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Kelvane");
    static inline const QString kDefaultLocale = QStringLiteral("en");

    explicit KelvaneApp(QWidget *parent = nullptr);

    static const QStringList &supportedLocales();

    // The nearest app above `context` (or `context` itself), or nullptr.
    static KelvaneApp *of(const QWidget *context);

    QString locale() const { return _locale; }
    // Finds the nearest app above `context` and switches it to `locale`; every screen below the
    // app gets a QEvent::LanguageChange at once, and the screens that show texts of the selected
    // language rebuild. Without an app above `context` nothing happens.
    static void setLocale(const QWidget *context, const QString &locale);

    engine::ui::PageStack *pageStack() const { return _pages; }
    MainNavigationScreen *navigationScreen() const { return _shell; }

Q_SIGNALS:
    void localeChanged(const QString &locale);

private:
    QString _locale = kDefaultLocale;
    engine::ui::PageStack *_pages;
    MainNavigationScreen *_shell;
};

} // namespace kelvane
