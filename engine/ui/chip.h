#pragma once

#include <QAbstractButton>
#include <QColor>

namespace engine::ui {

// A rounded choice or filter chip: outlined in the accent colour, filled with it when checked.
// Not checkable unless made so (then it behaves like a toggle and works in a QButtonGroup).
class Chip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Chip(const QString &text = {}, QWidget *parent = nullptr);

    void setColor(const QColor &colour);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _colour;
};

} // namespace engine::ui
