#include "core/app/kelvane_app.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

KelvaneApp::KelvaneApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kelvaneApp"));
    auto *title = new QLabel(QStringLiteral("Kelvane"), this);
    title->setObjectName(QStringLiteral("kelvaneAppTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
}

} // namespace kelvane
