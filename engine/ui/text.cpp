#include "engine/ui/text.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <optional>

namespace engine::ui {

namespace {

QString &currentLanguage()
{
    static QString language = QStringLiteral("en");
    return language;
}

// The same font with its CJK face swapped for `family`; nothing when it has none.
std::optional<QFont> withCjkFamily(const QFont &font, const QString &family)
{
    QStringList families = font.families();
    bool changed = false;
    for (QString &f : families) {
        if ((f == kChineseFontFamily || f == kJapaneseFontFamily) && f != family) {
            f = family;
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    QFont swapped = font;
    swapped.setFamilies(families);
    return swapped;
}

} // namespace

QString cjkFontFamily(const QString &languageCode)
{
    return languageCode.startsWith(QLatin1String("zh")) ? kChineseFontFamily : kJapaneseFontFamily;
}

QString textLanguage()
{
    return currentLanguage();
}

void setTextLanguage(const QString &languageCode)
{
    if (currentLanguage() == languageCode)
        return;
    currentLanguage() = languageCode;
    const QString family = cjkFontFamily(languageCode);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (const auto font = withCjkFamily(QApplication::font(), family))
        QApplication::setFont(*font);
    // Fonts set on widgets keep their families: swap the face in each of them.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (!widget->testAttribute(Qt::WA_SetFont))
            continue;
        if (const auto font = withCjkFamily(widget->font(), family))
            widget->setFont(*font);
    }
}

QFont textFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({kTextFontFamily, kEmojiFontFamily, cjkFontFamily(currentLanguage())});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont emojiFont(int pixelSize)
{
    QFont font;
    font.setFamilies({kEmojiFontFamily, kTextFontFamily, cjkFontFamily(currentLanguage())});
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
