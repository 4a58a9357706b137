#pragma once

#include "engine/ui/cover.h"

#include <QPointer>
#include <QVariantAnimation>

namespace engine::ui {

class Card;

// A dialog or a modal bottom sheet above a whole window, on a scrim that swallows input. A tap
// on the scrim or Escape closes it when it is dismissible (the default). Closing animates out
// and then deletes the modal and its content.
class Modal : public Cover
{
    Q_OBJECT
public:
    enum class Kind { Dialog, BottomSheet };
    enum Result { Rejected = 0, Accepted = 1 };

    // Shows `content` above the window of `anchor`; the modal takes the content over.
    static Modal *showDialog(QWidget *anchor, QWidget *content);
    static Modal *showBottomSheet(QWidget *anchor, QWidget *content);

    Kind kind() const { return _kind; }
    QWidget *content() const { return _content; }
    Card *panel() const { return _panel; }
    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    bool isDismissible() const { return _dismissible; }
    bool isClosing() const { return _closing; }

    // Closes with `result`; `closed` is emitted at once, the widgets go after the animation.
    void close(int result = Rejected);

    // The modal that holds `widget`, or nullptr: content closes itself through it.
    static Modal *of(const QWidget *widget);

Q_SIGNALS:
    void closed(int result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Modal(QWidget *window, QWidget *content, Kind kind);
    void layoutPanel(qreal progress);
    void animate(qreal from, qreal to);

    Kind _kind;
    QWidget *_content;
    Card *_panel;
    QVariantAnimation _motion;
    qreal _progress = 0; // 0 hidden, 1 fully shown
    bool _dismissible = true;
    bool _closing = false;
};

} // namespace engine::ui
