#include "core/app/kelvane_app.h"

#include "core/app/desktop_bridge.h"
#include "core/l10n/app_localizations.h"
#include "core/screens/main_navigation_screen.h"
#include "engine/debug_log.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace kelvane {

KelvaneApp::KelvaneApp(QWidget *parent)
    : QWidget(parent),
      _pages(new engine::ui::PageStack(this)),
      // Every widget is made inside its final parent: with the app's style sheet, moving a
      // finished tree under another parent restyles all of it, before the first frame too.
      _shell(new MainNavigationScreen(_pages))
{
    setObjectName(QStringLiteral("kelvaneApp"));
    setWindowTitle(kTitle);
    _pages->setRoot(_shell);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_pages);
    // The tray and notifications of the host follow the shell's connection.
    new DesktopBridge(_shell->controller(), this);

    // A widget hands a language change on to all its children, so one event reaches every
    // screen: the shell's visible page and the pages pushed above it.
    // Chinese and Japanese texts are drawn with the face of their own language.
    engine::ui::setTextLanguage(AppLocalizations::languageCodeOf(_locale));
    connect(this, &KelvaneApp::localeChanged, this, [this] {
        engine::ui::setTextLanguage(AppLocalizations::languageCodeOf(_locale));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(this, &change);
    });
}

const QStringList &KelvaneApp::supportedLocales()
{
    return AppLocalizations::supportedLanguages();
}

KelvaneApp *KelvaneApp::of(const QWidget *context)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *app = qobject_cast<KelvaneApp *>(const_cast<QWidget *>(w)))
            return app;
    }
    return nullptr;
}

void KelvaneApp::setLocale(const QWidget *context, const QString &locale)
{
    KelvaneApp *app = of(context);
    if (!app || app->_locale == locale)
        return;
    // Every screen must find texts for the language it is switched to.
    if (!AppLocalizations::isSupported(locale)) {
        engine::log::print(QStringLiteral("Ignoring unsupported interface language ") + locale);
        return;
    }
    app->_locale = locale;
    Q_EMIT app->localeChanged(locale);
}

} // namespace kelvane
