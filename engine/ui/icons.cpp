#include "engine/ui/icons.h"

#include "engine/ui/palette.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegularExpression>

namespace engine::ui {
namespace {

// The icon package ships its name → codepoint table as a Sass map ("home": e88a,).
const QString kCodepointTable =
    QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");

struct IconFont
{
    QString family;
    QHash<QString, char32_t> codepoints;
};

QHash<QString, char32_t> loadCodepoints()
{
    QHash<QString, char32_t> table;
    QFile file(kCodepointTable);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    static const QRegularExpression entry(
        QStringLiteral("\"([a-z0-9_]+)\"\\s*:\\s*([0-9a-fA-F]{4,6})"));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        bool ok = false;
        const uint code = m.captured(2).toUInt(&ok, 16);
        if (ok)
            table.insert(m.captured(1), char32_t(code));
    }
    return table;
}

const IconFont &iconFont()
{
    static const IconFont font = [] {
        IconFont f;
        const int id = QFontDatabase::addApplicationFont(kIconFontFile);
        if (id < 0)
            return f;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return f;
        f.family = families.first();
        f.codepoints = loadCodepoints();
        return f;
    }();
    return font;
}

// An outline's stroke is this fraction of the icon's size (2 px at 24 px).
constexpr qreal kOutlineStrokeDivisor = 12.0;

} // namespace

bool iconFontAvailable()
{
    return !iconFont().family.isEmpty();
}

QString iconFontFamily()
{
    return iconFont().family;
}

QString iconCodepoint(const QString &name)
{
    const auto &codes = iconFont().codepoints;
    const auto it = codes.constFind(name);
    if (it == codes.constEnd())
        return {};
    const char32_t code = *it;
    return QString::fromUcs4(&code, 1);
}

QPixmap iconPixmap(const QString &name, const QColor &colour, int size, qreal devicePixelRatio,
                   IconStyle style)
{
    const QColor ink = colour.isValid() ? colour : palette::kWhite;
    // Widgets repaint often (hover, spinners); draw each glyph once.
    const QString key = QStringLiteral("kelvane-icon:%1:%2:%3:%4:%5")
                            .arg(name, ink.name(QColor::HexArgb))
                            .arg(size)
                            .arg(devicePixelRatio)
                            .arg(int(style));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const int device = qMax(1, qRound(size * devicePixelRatio));
    pixmap = QPixmap(device, device);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (!iconFontAvailable() || name.isEmpty() || size <= 0)
        return pixmap;
    QFont font(iconFontFamily());
    font.setPixelSize(size);
    font.setStyleStrategy(QFont::NoFontMerging); // an unknown name must not fall back to letters
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(ink);
    const QString glyph = iconCodepoint(name);
    const QString shown = glyph.isEmpty() ? name : glyph;
    if (style == IconStyle::Outlined) {
        QPainterPath path;
        path.addText(0, 0, font, shown);
        const QRectF box = path.boundingRect();
        // Centre the contour on the square the filled glyph would occupy.
        path.translate(QRectF(0, 0, size, size).center() - box.center());
        p.strokePath(path, QPen(ink, qMax(1.0, size / kOutlineStrokeDivisor)));
    } else {
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, shown);
    }
    p.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon icon(const QString &name, const QColor &colour, int size)
{
    QIcon result;
    result.addPixmap(iconPixmap(name, colour, size, 1.0));
    result.addPixmap(iconPixmap(name, colour, size, 2.0));
    return result;
}

IconLabel::IconLabel(const QString &name, const QColor &colour, int size, QWidget *parent)
    : QLabel(parent), _name(name), _colour(colour), _size(size)
{
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    render();
}

void IconLabel::setIcon(const QString &name, const QColor &colour, int size)
{
    // Screens restate their icons on every rebuild; only a change is drawn again.
    if (name == _name && colour == _colour && size == _size)
        return;
    _name = name;
    _colour = colour;
    _size = size;
    render();
}

void IconLabel::setIconColor(const QColor &colour)
{
    if (colour == _colour)
        return;
    _colour = colour;
    render();
}

void IconLabel::setIconStyle(IconStyle style)
{
    if (style == _style)
        return;
    _style = style;
    render();
}

void IconLabel::render()
{
    setFixedSize(_size, _size);
    setPixmap(iconPixmap(_name, _colour, _size, devicePixelRatioF(), _style));
}

} // namespace engine::ui
