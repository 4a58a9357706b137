#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kelvane {

// A flat text button with a leading icon whose label wraps onto more lines instead of widening
// its layout: long call-to-action lines inside narrow cards.
class TextLinkButton : public QAbstractButton
{
    Q_OBJECT
public:
    TextLinkButton(const QString &iconName, const QString &text, const QColor &colour,
                   QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textBox(int width) const;

    QString _iconName;
    QColor _colour;
};

} // namespace kelvane
