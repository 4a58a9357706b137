/*
 * Paints a wrapped paragraph through a QTextDocument whose lines sit at a fixed distance. The
 * constructor fills and formats the document once; after that only its text width changes. Size
 * queries and painting share that one document, so each sets the width it needs before using it.
 */
#include "core/screens/info/line_spaced_label.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <cmath>

namespace kelvane {

namespace {
constexpr int kPreferredWidth = 320;
constexpr int kLineSpacedLabelMinimumWidth = 60;
} // namespace

LineSpacedLabel::LineSpacedLabel(const QString &text, const engine::ui::TextStyle &style,
                                 qreal lineHeight, QWidget *parent)
    : QWidget(parent), _text(text), _lineHeight(lineHeight), _colour(style.colour)
{
    const QFont font = engine::ui::textFont(style.pixelSize, style.weight);
    setFont(font);
    _document.setDocumentMargin(0);
    _document.setDefaultFont(font);
    _document.setPlainText(text); // never read as markup
    // Lines `lineHeight` times the font size apart (the font's own spacing is already ~1.4).
    QTextBlockFormat spacing;
    spacing.setLineHeight(lineHeight * style.pixelSize, QTextBlockFormat::FixedHeight);
    QTextCursor all(&_document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(spacing);

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int LineSpacedLabel::heightForWidth(int width) const
{
    // At least 1, because QTextDocument reads a negative width as "do not wrap".
    _document.setTextWidth(qMax(1, width));
    return int(std::ceil(_document.size().height()));
}

QSize LineSpacedLabel::sizeHint() const
{
    return {kPreferredWidth, heightForWidth(kPreferredWidth)};
}

QSize LineSpacedLabel::minimumSizeHint() const
{
    // Layouts place it by heightForWidth; this only keeps a squeezed column from vanishing.
    return {kLineSpacedLabelMinimumWidth, heightForWidth(kPreferredWidth)};
}

void LineSpacedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A size query may have left another width in the shared document, so it is laid out again for
    // the real one.
    _document.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, _colour);
    _document.documentLayout()->draw(&painter, context);
}

} // namespace kelvane
