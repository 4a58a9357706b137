/*
 * Lays a widget over its parent and keeps input from getting through. An event filter on the
 * parent keeps the geometry in step, showEvent moves the keyboard focus in, and focusNextPrevChild
 * keeps Tab inside. The input handlers accept their events, since an ignored one would go on to
 * the parent; bare taps and Escape leave as signals for the owner to act on.
 */
#include "engine/ui/cover.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace engine::ui {

Cover::Cover(QWidget *covered, const QColor &colour) : QWidget(covered), _colour(colour)
{
    // It holds the keyboard while it is up, yet it is no control: Tab never stops on it.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    if (covered) {
        covered->installEventFilter(this);
        setGeometry(covered->rect());
    }
    raise();
}

void Cover::setColor(const QColor &colour)
{
    _colour = colour;
    update();
}

bool Cover::eventFilter(QObject *watched, QEvent *event)
{
    // The cover sits in the parent's own coordinates, so only a resize matters, not a move. The
    // event is passed on, so the parent still handles it.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void Cover::paintEvent(QPaintEvent *)
{
    if (_colour.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), _colour);
}

void Cover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    // Take the keyboard away from whatever lies beneath.
    QWidget *w = this;
    for (QWidget *child : findChildren<QWidget *>()) {
        // isVisibleTo judges a child relative to the cover, whatever the state of the widgets
        // above it. Without a usable control the cover itself takes the focus.
        if (child->isVisibleTo(this) && child->isEnabled() &&
            (child->focusPolicy() & Qt::TabFocus)) {
            w = child;
            break;
        }
    }
    w->setFocus(Qt::OtherFocusReason);
}

void Cover::mousePressEvent(QMouseEvent *event)
{
    // Presses on the cover's own content bubble up here too; only bare ones count as taps.
    _pressed = event->button() == Qt::LeftButton && !childAt(event->position().toPoint());
    event->accept();
}

void Cover::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool tap = _pressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint());
    _pressed = false;
    if (tap)
        Q_EMIT tapped();
}

void Cover::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void Cover::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a quick pair as a double click, so _pressed stays false and the
    // release after it gives no second tap.
    event->accept();
}

void Cover::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void Cover::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    if (event->key() == Qt::Key_Escape)
        Q_EMIT escapePressed();
}

void Cover::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

bool Cover::focusNextPrevChild(bool next)
{
    QList<QWidget *> chain;
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->isVisibleTo(this) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus))
            chain << child;
    }
    if (chain.isEmpty())
        return true;
    // -1 when the focused widget is not in the chain; the first control is then chosen in either
    // direction.
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype n = chain.size();
    // Wraps at both ends: with three controls, forward from 2 gives 3 % 3 = 0 and back from 0
    // gives (0 + 2) % 3 = 2. Adding n - 1 avoids a negative remainder.
    const qsizetype target = at < 0 ? 0 : (at + (next ? 1 : n - 1)) % n;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace engine::ui
