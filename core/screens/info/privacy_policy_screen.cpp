#include "core/screens/info/privacy_policy_screen.h"

#include "engine/ui/app_bar.h"

#include <QVBoxLayout>

namespace kelvane {

PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("privacyPolicyScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new engine::ui::AppBar(QStringLiteral("Privacy Policy")));
    layout->addStretch();
}

} // namespace kelvane
