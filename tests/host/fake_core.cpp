// A stand-in for libkelvane_core.so: shows what the engine view handed it and answers with the
// status named by FAKE_CORE_STATUS.

#include "engine/engine_view.h"

#include <QLabel>
#include <QVBoxLayout>

extern "C" Q_DECL_EXPORT int kelvane_core_main(engine::EngineContext *context)
{
    QWidget *root = context->root;
    root->setProperty("contextVersion", context->version);
    root->setProperty("sameMessenger", context->messenger == engine::coreMessenger());
    auto *label = new QLabel(QStringLiteral("fake core"), root);
    label->setObjectName(QStringLiteral("fakeCore"));
    if (!root->layout())
        new QVBoxLayout(root);
    root->layout()->addWidget(label);
    return qEnvironmentVariableIntValue("FAKE_CORE_STATUS");
}
