#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kelvane {

// A one-line rounded button on a faint tint of its accent colour, outlined in it: a leading
// symbol, the text (cut with an ellipsis when the button gets narrow) and an optional trailing
// symbol. The model chip and the quick replies are such buttons.
class PillButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        int height;
        int textSize;
        QFont::Weight weight;
        int padLeft;
        int padRight;
        int iconSize;
        int trailingSize; // 0: no trailing symbol
    };

    explicit PillButton(const Look &look, QWidget *parent = nullptr);

    void setAccent(const QColor &accent, const QColor &ink);
    void setLeadingIcon(const QString &name, const QColor &colour);
    void setTrailingIcon(const QString &name);
    QColor accent() const { return _accent; }
    QString leadingIcon() const { return _leading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int chromeWidth() const;

    Look _look;
    QColor _accent;
    QColor _ink;
    QString _leading;
    QColor _leadingColour;
    QString _trailing;
};

} // namespace kelvane
