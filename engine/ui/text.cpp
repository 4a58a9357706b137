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
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, style.colour);
    label->setPalette(p);
}

} // namespace engine::ui
