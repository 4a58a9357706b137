#pragma once

#include <QBrush>
#include <QColor>
#include <QFrame>

namespace engine::ui {

// A rounded panel in the card colour with a 1-pixel border. Give it a layout for its content.
// A clickable card (entry cards) reacts to presses and to Return/Space when focused.
class Card : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kDefaultPadding = 16;

    explicit Card(QWidget *parent = nullptr);

    // A colour or a gradient (use QGradient::ObjectBoundingMode to stretch it over the card).
    void setBackground(const QBrush &brush);
    void setBorderColor(const QColor &colour);
    // Thicker outlines mark a card out (a popular plan); 1 pixel unless set.
    void setBorderWidth(qreal width);
    qreal borderWidth() const { return _borderWidth; }
    QColor borderColor() const { return _border; }
    void setRadius(int radius);
    int radius() const { return _radius; }

    void setClickable(bool clickable);
    bool isClickable() const { return _clickable; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QBrush _background;
    QColor _border;
    int _radius;
    qreal _borderWidth;
    bool _clickable = false;
    bool _pressed = false;
    bool _hovered = false;
};

} // namespace engine::ui
