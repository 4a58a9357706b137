#pragma once

#include <QColor>
#include <QLabel>

namespace engine::ui {

// A small rounded badge: the text in `colour` on a faint tint of it with a thin outline of it,
// optionally led by a dot (status pills) that may glow. Its text is always plain.
class PillBadge : public QLabel
{
    Q_OBJECT
public:
    explicit PillBadge(const QString &text = {}, const QColor &colour = {},
                       QWidget *parent = nullptr);

    void setColor(const QColor &colour);
    QColor color() const { return _colour; }
    // The text may differ from the tint (a grey pill with a red word); invalid means `colour`.
    void setTextColor(const QColor &colour);
    // A dot before the text; `glow` gives it a soft halo.
    void setDot(bool shown, const QColor &colour = {}, bool glow = false);
    void setTextSize(int pixelSize);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshMargins();
    void refreshTextColour();

    QColor _colour;
    QColor _textColour;
    QColor _dotColour;
    bool _dot = false;
    bool _glow = false;
};

} // namespace engine::ui
