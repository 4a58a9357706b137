#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace engine::ui {

// An on/off toggle: a rounded track with a sliding knob, accent when on. Checkable, operated by
// click, Space, Return or Enter; `toggled(bool)` tells the new state.
class Switch : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 52;
    static constexpr int kHeight = 32;

    explicit Switch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    // Where the knob is drawn, 0 (off) to 1 (on); follows the checked state after an animation.
    qreal knobPosition() const { return _position; }
    bool isAnimating() const { return _slide.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    void slideTo(bool on);

    QVariantAnimation _slide;
    qreal _position = 0;
};

} // namespace engine::ui
