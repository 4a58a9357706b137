#pragma once

#include "engine/ui/text.h"

#include <QTextDocument>
#include <QWidget>

namespace kelvane {

// Word-wrapped plain text with airy lines (`lineHeight` times the font size apart), for long
// paragraphs. Line breaks in the text start new lines.
class LineSpacedLabel : public QWidget
{
    Q_OBJECT
    // What it shows, for the inspector (it paints its own text).
    Q_PROPERTY(QString text READ text CONSTANT)
public:
    LineSpacedLabel(const QString &text, const engine::ui::TextStyle &style, qreal lineHeight,
                    QWidget *parent = nullptr);

    QString text() const { return _text; }
    qreal lineHeight() const { return _lineHeight; }
    QColor color() const { return _colour; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QString _text;
    const qreal _lineHeight;
    const QColor _colour;
    mutable QTextDocument _document;
};

} // namespace kelvane
