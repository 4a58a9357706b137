#include "engine/ui/text.h"

#include <QLabel>

namespace engine::ui {

QFont textFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({kTextFontFamily, kEmojiFontFamily});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont emojiFont(int pixelSize)
{
    QFont font;
    font.setFamilies({kEmojiFontFamily, kTextFontFamily});
    font.setPixelSize(pixelSize);
    return font;
}

QLabel *makeLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    setTextStyle(label, style);
    return label;
}

void setTextStyle(QLabel *label, const TextStyle &style)
{
    label->setFont(textFont(style.pixelSize, style.weight));
    setTextColor(label, style.colour);
}

void setTextColor(QWidget *widget, const QColor &colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
    // Under the app's style sheet a palette set before the widget was first polished is put back
    // at the next polish; a colour of the widget's own sheet is what survives.
    const QString sheet = QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb));
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace engine::ui
