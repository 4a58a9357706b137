#include "core/app/kelvane_app.h"

#include "core/app/desktop_bridge.h"
#include "core/screens/main_navigation_screen.h"
#include "engine/ui/page_stack.h"

#include <QVBoxLayout>

namespace kelvane {

KelvaneApp::KelvaneApp(QWidget *parent)
    : QWidget(parent), _pages(new engine::ui::PageStack(this)), _shell(new MainNavigationScreen)
{
    setObjectName(QStringLiteral("kelvaneApp"));
    setWindowTitle(kTitle);
    _pages->setRoot(_shell);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_pages);
    // The tray and notifications of the host follow the shell's connection.
    new DesktopBridge(_shell->controller(), this);
}

const QStringList &KelvaneApp::supportedLocales()
{
    static const QStringList locales {
        QStringLiteral("en"), QStringLiteral("pt"), QStringLiteral("es"), QStringLiteral("fr"),
        QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("zh"),
    };
    return locales;
}

void KelvaneApp::setLocale(const QWidget *context, const QString &locale)
{
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *app = qobject_cast<KelvaneApp *>(const_cast<QWidget *>(w))) {
            if (app->_locale != locale) {
                app->_locale = locale;
                Q_EMIT app->localeChanged(locale);
            }
            return;
        }
    }
}

} // namespace kelvane
