#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

// Material Design icons drawn from the system's icon font, by their usual names ("home",
// "shield", "power_settings_new"). Without the font every icon is an empty (transparent)
// pixmap: the interface stays usable, only the symbols are missing.
namespace engine::ui {

inline const QString kIconFontFile = QStringLiteral(
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// Loads the font once; false when it is missing or unreadable.
bool iconFontAvailable();

// The font's character for `name`, from the font's codepoint table when it is installed; empty
// when the name is unknown there (the name itself is then drawn, as the font's ligature).
QString iconCodepoint(const QString &name);

// Filled: the glyph as the font draws it. Outlined: only its contour, for the "off" forms of
// symbols the font has only filled (a shield that is not protecting).
enum class IconStyle { Filled, Outlined };

// `name` drawn in `colour`, `size` logical pixels square, at `devicePixelRatio`.
QPixmap iconPixmap(const QString &name, const QColor &colour, int size,
                   qreal devicePixelRatio = 1.0, IconStyle style = IconStyle::Filled);
QIcon icon(const QString &name, const QColor &colour, int size);

// A label that shows one icon; it has no text, so it never shows up as text.
class IconLabel : public QLabel
{
    Q_OBJECT
public:
    explicit IconLabel(const QString &name = {}, const QColor &colour = {}, int size = 24,
                       QWidget *parent = nullptr);
    void setIcon(const QString &name, const QColor &colour, int size);
    void setIconColor(const QColor &colour);
    void setIconStyle(IconStyle style);
    IconStyle iconStyle() const { return _style; }
    QString iconName() const { return _name; }
    QColor iconColor() const { return _colour; }

private:
    void render();

    QString _name;
    QColor _colour;
    int _size;
    IconStyle _style = IconStyle::Filled;
};

} // namespace engine::ui
