/*
 * Builds the content of a yes-or-no dialog, hands it to Modal to show, and then wires it up. Both
 * buttons only close the modal with a result; the caller's callback hangs on the modal's closed
 * signal, so each way of closing reports through one path. The lambdas capture just the modal
 * pointer or a copy of the callback, so the options need not outlive the call.
 */
#include "engine/ui/confirm_dialog.h"

#include "engine/ui/icons.h"
#include "engine/ui/modal.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace engine::ui {
namespace {
constexpr int kSpacing = 12;
constexpr int kButtonsTop = 20;
constexpr int kTitleIconSize = 24;
constexpr int kTitleIconGap = 8;
} // namespace

Modal *showConfirmDialog(QWidget *anchor, const ConfirmOptions &options,
                         std::function<void(bool confirmed)> onDone)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    // The title row is left out when empty; the message label is added even if it has no text.
    if (!options.title.isEmpty()) {
        auto *title = makeLabel(options.title, text::kTitle, content);
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setWordWrap(true);
        if (options.titleIcon.isEmpty()) {
            column->addWidget(title);
        } else {
            auto *row = new QHBoxLayout;
            row->setSpacing(kTitleIconGap);
            const QColor ink =
                options.titleIconColor.isValid() ? options.titleIconColor : text::kTitle.colour;
            auto *icon = new IconLabel(options.titleIcon, ink, kTitleIconSize, content);
            icon->setObjectName(QStringLiteral("dialogTitleIcon"));
            row->addWidget(icon);
            // The stretch gives the title the width left beside the icon, and a long title wraps
            // within it.
            row->addWidget(title, 1);
            column->addLayout(row);
        }
    }
    auto *message = makeLabel(options.message, text::kSecondary, content);
    message->setObjectName(QStringLiteral("dialogMessage"));
    message->setWordWrap(true);
    column->addWidget(message);
    // The layout already puts 12 between the message and the buttons, so 8 more makes the full 20.
    // kButtonsTop must not drop below kSpacing.
    column->addSpacing(kButtonsTop - kSpacing);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(options.cancelText, content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    auto *confirm = new QPushButton(options.confirmText, content);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    if (options.destructive)
        confirm->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; }").arg(palette::kRed.name()));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    Modal *modal = Modal::showDialog(anchor, content);
    // The modal is also the context object, so Qt drops the connection when the modal is destroyed
    // and the captured pointer is never used after that.
    QObject::connect(cancel, &QPushButton::clicked, modal,
                     [modal]() { modal->close(Modal::Rejected); });
    QObject::connect(confirm, &QPushButton::clicked, modal,
                     [modal]() { modal->close(Modal::Accepted); });
    if (onDone) {
        // Any result other than Accepted counts as false. An empty callback is not connected, as
        // calling it would throw.
        QObject::connect(modal, &Modal::closed, modal,
                         [onDone](int result) { onDone(result == Modal::Accepted); });
    }
    // Focus is set after the dialog is shown, and from then on Space presses the confirm button.
    confirm->setFocus();
    return modal;
}

} // namespace engine::ui
