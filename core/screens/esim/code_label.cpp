/*
 * Measures and paints the label's text itself so that lines can break between any two characters.
 * heightForWidth() and paintEvent() must use the same flags and font, or the height reserved would
 * not match the lines drawn.
 */
#include "core/screens/esim/code_label.h"

#include <QFontMetrics>
#include <QPainter>

namespace kelvane {

namespace {
constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
constexpr int kUnbounded = 100000;
constexpr int kMinimumWidth = 40;
} // namespace

CodeLabel::CodeLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setTextInteractionFlags(Qt::NoTextInteraction);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CodeLabel::heightForWidth(int width) const
{
    // The box is far taller than the text needs, so the result is the wrapped height; the width is
    // kept at 1 or more.
    const QRect box(0, 0, qMax(1, width), kUnbounded);
    return QFontMetrics(font()).boundingRect(box, kFlags, text()).height();
}

QSize CodeLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The preferred size is the whole text on one line; narrower widths rely on heightForWidth().
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

QSize CodeLabel::minimumSizeHint() const
{
    return {kMinimumWidth, QFontMetrics(font()).height()};
}

void CodeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), kFlags, text());
}

} // namespace kelvane
