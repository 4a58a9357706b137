#include "core/screens/info/terms_of_service_screen.h"

#include "engine/ui/app_bar.h"

#include <QVBoxLayout>

namespace kelvane {

TermsOfServiceScreen::TermsOfServiceScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("termsOfServiceScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new engine::ui::AppBar(QStringLiteral("Terms of Service")));
    layout->addStretch();
}

} // namespace kelvane
