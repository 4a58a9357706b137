#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace engine::ui {

// The rotating angle of a busy indicator. It turns only while its owner is shown, so a hidden
// spinner costs nothing and leaves an idle event loop idle.
class SpinnerRotation : public QObject
{
    Q_OBJECT
public:
    explicit SpinnerRotation(QWidget *owner);
    void setRunning(bool running);
    bool isRunning() const;
    qreal angle() const { return _angle; }

private:
    QVariantAnimation _animation;
    qreal _angle = 0;
};

// Paints a three-quarter arc inside `box` starting at `angle` degrees.
void paintSpinnerArc(QPainter &painter, const QRectF &box, qreal angle, const QColor &colour,
                     qreal lineWidth);

// A small animated arc.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultDiameter = 24;

    explicit Spinner(QWidget *parent = nullptr, int diameter = kDefaultDiameter);

    void setColor(const QColor &colour);
    void setDiameter(int diameter);
    void setLineWidth(qreal width);
    bool isSpinning() const { return _rotation.isRunning(); }

    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SpinnerRotation _rotation;
    QColor _colour;
    int _diameter;
    qreal _lineWidth;
};

} // namespace engine::ui
