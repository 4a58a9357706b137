#include "engine/ui/elided_label.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QtMath>

namespace engine::ui {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == _fullText)
        return;
    _fullText = text;
    setToolTip(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    // The exact width, rounded up: a whole-pixel width rounded down would cut the text at its
    // own size hint.
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(_fullText);
    const QMargins m = contentsMargins();
    return {qCeil(textWidth) + m.left() + m.right(), QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // Before the first layout the label has no width yet: show everything until it has one.
    const int room = contentsRect().width();
    const QString shown = room > 0 && testAttribute(Qt::WA_Resized)
        ? fontMetrics().elidedText(_fullText, Qt::ElideRight, room)
        : _fullText;
    if (shown != text())
        QLabel::setText(shown);
}

} // namespace engine::ui
