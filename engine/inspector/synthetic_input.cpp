/*
 * Builds Qt mouse and key events and hands them straight to widgets with sendEvent, which returns
 * only after the handlers have run. Since a handler may delete the widgets involved, the gestures
 * hold them in QPointers and check these before sending more. Text is replaced through the fields'
 * own editing calls instead of key events.
 */
#include "engine/inspector/synthetic_input.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace engine::inspector {
namespace {

constexpr int kDragSteps = 10;
constexpr int kDragStepMs = 16; // one frame between moves, so speed-aware widgets see a motion

// Gives strictly rising millisecond stamps: two calls within millisecond 1000 yield 1000 and 1001.
// The mask keeps the clock reading within 31 bits, as ulong is 32 bits wide on some platforms.
ulong eventClock()
{
    static ulong last = 0;
    last = qMax(last + 1, ulong(QDateTime::currentMSecsSinceEpoch() & 0x7fffffff));
    return last;
}

// The widget that would get a press at `pos` of `widget`.
QWidget *receiverAt(QWidget *widget, QPoint pos)
{
    QWidget *child = widget->childAt(pos);
    return child ? child : widget;
}

void sendMouse(QWidget *receiver, QWidget *origin, QEvent::Type type, QPoint pos,
               Qt::MouseButton button, Qt::MouseButtons buttons, ulong timestamp)
{
    // mapFrom needs `origin` to be the receiver itself or one of its ancestors, which receiverAt
    // ensures.
    const QPoint local = receiver->mapFrom(origin, pos);
    const QPointF global = origin->mapToGlobal(QPointF(pos));
    QMouseEvent event(type, QPointF(local), global, button, buttons, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(receiver, &event);
}

// QTextEdit and QPlainTextEdit: replace the whole document through the cursor, as typing does.
template<typename Edit>
bool replaceDocument(Edit *edit, const QString &text, QString *error)
{
    // Must be checked here, because edits through a QTextCursor change the document even when the
    // widget is read-only.
    if (edit->isReadOnly()) {
        *error = QStringLiteral("field is read-only");
        return false;
    }
    edit->setFocus(Qt::OtherFocusReason);
    // textCursor() returns a copy, so the caret on screen moves only once the cursor is set back.
    // Inserting over the selection replaces it.
    QTextCursor cursor = edit->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    edit->setTextCursor(cursor);
    return true;
}

} // namespace

void tap(QWidget *widget, QPoint pos)
{
    QPointer<QWidget> receiver = receiverAt(widget, pos);
    QPointer<QWidget> origin = widget;
    const ulong t = eventClock();
    // The last button argument is the state after the event: left held after the press, none after
    // the release.
    sendMouse(receiver, origin, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, t);
    // The press may have closed or rebuilt what was tapped.
    if (receiver && origin)
        sendMouse(receiver, origin, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton,
                  t + 1);
}

void drag(QWidget *widget, QPoint from, QPoint delta)
{
    // Like a real pointer grab: every event of the gesture goes to the widget pressed first.
    QPointer<QWidget> receiver = receiverAt(widget, from);
    QPointer<QWidget> origin = widget;
    ulong t = eventClock();
    sendMouse(receiver, origin, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, t);
    for (int step = 1; step <= kDragSteps && receiver && origin; ++step) {
        // Only the stamps advance; nothing sleeps. The ten moves claim 160 ms but are sent back to
        // back.
        t += kDragStepMs;
        // Multiplying first makes the last step land exactly on the target: a delta of 25 gives
        // 250 / 10 = 25, whereas a rounded step of 3 would end at 30.
        const QPoint at = from + delta * step / kDragSteps;
        sendMouse(receiver, origin, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, t);
    }
    if (receiver && origin)
        sendMouse(receiver, origin, QEvent::MouseButtonRelease, from + delta, Qt::LeftButton,
                  Qt::NoButton, t + 1);
}

void pressReturn(QWidget *widget)
{
    QPointer<QWidget> target = widget;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
    // Return may have closed a dialog and deleted the widget with it.
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &release);
}

// `error` is written without a null check, so callers must pass a valid pointer.
bool replaceText(QWidget *widget, const QString &text, QString *error)
{
    if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        if (field->isReadOnly()) {
            *error = QStringLiteral("field is read-only");
            return false;
        }
        field->setFocus(Qt::OtherFocusReason);
        // Select-and-replace goes through the same path as typing: textEdited, textChanged.
        field->selectAll();
        // With nothing to insert, del() removes the selection just made.
        if (text.isEmpty())
            field->del();
        else
            field->insert(text);
        return true;
    }
    if (auto *edit = qobject_cast<QTextEdit *>(widget))
        return replaceDocument(edit, text, error);
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
        return replaceDocument(edit, text, error);
    *error = QStringLiteral("not a text field");
    return false;
}

} // namespace engine::inspector
