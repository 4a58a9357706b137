#pragma once

#include <QPointer>
#include <QWidget>

class QApplication;

namespace engine::ui {

// A ring around the control that took keyboard focus from the keyboard (Tab, Shift+Tab, a
// shortcut), drawn above everything else in its window. A click gives focus without it, as on
// the web's :focus-visible. Text fields mark focus with their own border and get no ring.
class FocusRing : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 2;
    static constexpr int kGap = 2; // between the control and the ring

    // The application's ring, made on first use.
    static FocusRing *instance();
    // The control the ring is around, or nullptr when it is hidden.
    QWidget *target() const;
    // Puts the ring around `target` (nullptr hides it) and keeps it there as the control moves.
    void setTarget(QWidget *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusRing();
    void place();
    void watch(bool on);

    QPointer<QWidget> _target;
    QList<QPointer<QWidget>> _watched;
    QRect _ring; // the whole ring, in this widget's coordinates
};

// Keyboard use of the whole app: Return and Enter press a focused button like Space does
// (Qt's buttons only take Space), and the focus ring follows the keyboard's focus.
void installKeyboardSupport(QApplication &app);

} // namespace engine::ui
