#include "core/screens/account/account_screen.h"

#include "engine/ui/app_bar.h"

#include <QVBoxLayout>

namespace kelvane {

AccountScreen::AccountScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new engine::ui::AppBar(QStringLiteral("Minha Conta")));
    layout->addStretch();
}

} // namespace kelvane
