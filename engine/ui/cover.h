#pragma once

#include <QColor>
#include <QWidget>

namespace engine::ui {

// A layer that covers its parent completely (following its size), sits above the parent's
// other children and swallows every pointer and key event over it, so nothing beneath can be
// operated. Tab stays among the cover's own controls. Used as a scrim under dialogs and sheets
// and as the base of full-body overlays (give it a layout for its content).
class Cover : public QWidget
{
    Q_OBJECT
public:
    explicit Cover(QWidget *covered, const QColor &colour = QColor(0, 0, 0, 0));

    void setColor(const QColor &colour);
    QColor color() const { return _colour; }

Q_SIGNALS:
    // A press and release on the cover itself (not on a control it holds).
    void tapped();
    void escapePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QColor _colour;
    bool _pressed = false;
};

} // namespace engine::ui
