/*
 * Draws a ring around the control that got focus from the keyboard, and lets Return or Enter click
 * a focused button. An application-wide event filter sees focus and key events before their
 * receivers do and passes focus changes to the one shared FocusRing. The ring becomes a child of
 * the target's window, watches the target and its ancestors, and repositions itself when one of
 * them moves or resizes.
 */
#include "engine/ui/keyboard.h"

#include "engine/ui/palette.h"
#include "engine/ui/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace engine::ui {
namespace {

// Distance from the control's edge to the outer edge of the ring.
constexpr int kOutset = FocusRing::kWidth + FocusRing::kGap;
// Small controls (chips, switches, icon buttons) are pills or circles, so is their ring; larger
// ones have the rounded corners of cards.
constexpr int kPillUpTo = 48;
constexpr int kLargeRadius = kCardRadius + kOutset;

bool cameFromKeyboard(Qt::FocusReason reason)
{
    // Mouse clicks, window activation and a plain setFocus() carry other reasons, so they bring up
    // no ring.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason;
}

// Fields and scrolling views show focus themselves (their border, their caret).
bool wantsRing(const QWidget *widget)
{
    return !qobject_cast<const QLineEdit *>(widget) &&
        !qobject_cast<const QAbstractScrollArea *>(widget) &&
        !qobject_cast<const QAbstractSpinBox *>(widget);
}

bool isActivationKey(const QKeyEvent *event)
{
    // Ignoring auto-repeat makes a held key click once. The keypad's Enter carries KeypadModifier,
    // so that one modifier is masked out before the check.
    return !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A push button that is a dialog's default takes Return itself.
bool handlesReturnItself(const QAbstractButton *button)
{
    const auto *push = qobject_cast<const QPushButton *>(button);
    return push && (push->autoDefault() || push->isDefault());
}

// Watches the whole application's focus and key events.
class KeyboardSupport : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return activate(watched, static_cast<QKeyEvent *>(event));
        case QEvent::FocusIn:
            if (auto *widget = qobject_cast<QWidget *>(watched)) {
                const auto reason = static_cast<QFocusEvent *>(event)->reason();
                // Focus that arrives by other means, or in a widget with its own focus display,
                // clears a ring left from before.
                FocusRing::instance()->setTarget(
                    cameFromKeyboard(reason) && wantsRing(widget) ? widget : nullptr);
            }
            break;
        case QEvent::FocusOut:
            if (watched == FocusRing::instance()->target())
                FocusRing::instance()->setTarget(nullptr);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static bool activate(QObject *watched, QKeyEvent *event)
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // A key press that a widget does not accept goes on to its parents and passes this filter
        // again for each; hasFocus() keeps such a parent button from being clicked.
        if (!button || !button->hasFocus() || !button->isEnabled() || !isActivationKey(event) ||
            handlesReturnItself(button))
            return false;
        button->click();
        return true;
    }
};

} // namespace

FocusRing *FocusRing::instance()
{
    // The ring lives in the window of its target and goes with it; a new one is made then.
    static QPointer<FocusRing> ring;
    if (!ring)
        ring = new FocusRing;
    return ring;
}

FocusRing::FocusRing()
{
    setObjectName(QStringLiteral("focusRing"));
    // The ring lies on top of its control, so without this it would take the clicks meant for the
    // control.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

QWidget *FocusRing::target() const
{
    // Null while the ring is hidden, even if _target is still set.
    return isVisible() ? _target.data() : nullptr;
}

void FocusRing::setTarget(QWidget *target)
{
    if (target == _target && isVisible())
        return;
    watch(false);
    _target = target;
    if (!target || !target->isVisible()) {
        _target = nullptr;
        hide();
        return;
    }
    // setParent() hides the widget, so show() below is needed even if the ring was visible before.
    // The new parent must be set before place(), which works in its coordinates.
    if (parentWidget() != target->window())
        setParent(target->window());
    watch(true);
    place();
    show();
    raise();
}

void FocusRing::watch(bool on)
{
    for (const QPointer<QWidget> &w : std::as_const(_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    _watched.clear();
    if (!on || !_target)
        return;
    // The whole chain up to the window is watched because moving any ancestor shifts the target
    // within the window without a Move event on the target itself. Scrolling a QScrollArea is such
    // a case: it moves the content widget.
    for (QWidget *w = _target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        _watched << w;
    }
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        place();
        break;
    case QEvent::Hide:
        if (watched != this)
            setTarget(nullptr);
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::place()
{
    QWidget *window = parentWidget();
    if (!_target || !window)
        return;
    const QRect ring = QRect(_target->mapTo(window, QPoint(0, 0)), _target->size())
                           .adjusted(-kOutset, -kOutset, kOutset, kOutset);
    // Inside a scrolled list the ring stops at the list's edge, like the control does.
    QRect clip = window->rect();
    for (QWidget *w = _target->parentWidget(); w && w != window; w = w->parentWidget()) {
        // Each viewport between the target and the window narrows the clip, so nested scroll areas
        // add up.
        auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
        if (area && area->viewport() == w)
            clip &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    }
    const QRect shown = ring & clip;
    // Keeps the full ring in the widget's own coordinates, so clipping cuts it off instead of
    // squeezing it. With the ring's left at 10 and the viewport's at 14, the widget starts at 14
    // and _ring at -4. A control scrolled fully out of view leaves an empty widget.
    _ring = ring.translated(-shown.topLeft());
    setGeometry(shown);
    update();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::kLightBlue, kWidth));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving the path in by half the width keeps the whole stroke
    // inside _ring.
    const QRectF r =
        QRectF(_ring).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0);
    // A height of 40 gives radius 20, a full pill; above 48 the fixed card radius applies.
    const qreal radius = r.height() <= kPillUpTo ? r.height() / 2 : qreal(kLargeRadius);
    p.drawRoundedRect(r, radius, radius);
}

void installKeyboardSupport(QApplication &app)
{
    // Repeated calls install nothing more. The application owns the filter, and the pointer
    // becomes null when it is destroyed.
    static QPointer<KeyboardSupport> support;
    if (support)
        return;
    support = new KeyboardSupport(&app);
    app.installEventFilter(support);
}

} // namespace engine::ui
