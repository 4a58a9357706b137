#include "core/screens/info/help_support_screen.h"

#include "engine/ui/app_bar.h"

#include <QVBoxLayout>

namespace kelvane {

HelpSupportScreen::HelpSupportScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("helpSupportScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new engine::ui::AppBar(QStringLiteral("Help & Support")));
    layout->addStretch();
}

} // namespace kelvane
