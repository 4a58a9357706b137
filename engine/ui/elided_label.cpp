#include "engine/ui/elided_label.h"

#include <QResizeEvent>

namespace engine::ui {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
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
    return {fontMetrics().horizontalAdvance(_fullText), QLabel::sizeHint().height()};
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
