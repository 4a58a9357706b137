#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QWidget;

namespace engine::ui {

class Modal;

struct ConfirmOptions
{
    QString title;
    QString message;
    QString confirmText = QStringLiteral("OK");
    QString cancelText = QStringLiteral("Cancel");
    bool destructive = false; // the confirm button in red
    QString titleIcon; // a Material icon before the title; none when empty
    QColor titleIconColor; // the title's colour when invalid
};

// A dialog with a title, a message (plain text) and two buttons, "confirmButton" and
// "cancelButton". `onDone` gets true for confirm, false for cancel, a scrim tap or Escape; it is
// called once, when the dialog starts closing.
Modal *showConfirmDialog(QWidget *anchor, const ConfirmOptions &options,
                         std::function<void(bool confirmed)> onDone);

} // namespace engine::ui
