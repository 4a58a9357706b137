#include "engine/ui/icons.h"

#include "engine/ui/painted_icon.h"
#include "engine/ui/palette.h"

#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRawFont>
#include <algorithm>
#include <optional>

namespace engine::ui {
namespace {

// The icon package ships its name → codepoint table as a Sass map ("home": e88a,).
constexpr qreal kLoadPixelSize = 24;
const QString kCodepointTable =
    QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");

// The largest files taken: the Material font is about 350 KB, its table about 50 KB.
constexpr qint64 kMaxFontBytes = qint64(16) << 20;
constexpr qint64 kMaxTableBytes = qint64(4) << 20;
// Names looked up are kept; the bound only matters if names ever came from outside.
constexpr qsizetype kMaxKnownNames = 1024;

// One entry per line: optional blanks, "name": hex digits, and a comma.
std::optional<std::pair<QByteArrayView, char32_t>> parseCodepoint(QByteArrayView line)
{
    line = line.trimmed();
    if (!line.startsWith('"'))
        return std::nullopt;
    const qsizetype close = line.indexOf('"', 1);
    if (close < 2)
        return std::nullopt;
    const QByteArrayView name = line.sliced(1, close - 1);
    const bool nameOk = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    QByteArrayView code = line.sliced(close + 1).trimmed();
    if (!nameOk || !code.startsWith(':'))
        return std::nullopt;
    code = code.sliced(1);
    if (code.endsWith(','))
        code.chop(1);
    code = code.trimmed();
    bool ok = false;
    const uint value = code.toUInt(&ok, 16);
    if (!ok || code.size() < 4 || code.size() > 6)
        return std::nullopt;
    return std::pair {name, char32_t(value)};
}

class IconFont
{
public:
    IconFont() : _fontFile(kIconFontFile)
    {
        // The font is mapped rather than read: the font engine reads the few tables it needs
        // from the file's pages, and nothing is copied before the first icon.
        QByteArray font;
        if (_fontFile.open(QIODevice::ReadOnly) && _fontFile.size() <= kMaxFontBytes) {
            if (uchar *mapped = _fontFile.map(0, _fontFile.size()))
                font = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped),
                                               qsizetype(_fontFile.size()));
            else
                font = _fontFile.readAll();
        }
        raw.loadFromData(font, kLoadPixelSize, QFont::PreferDefaultHinting);
        if (!raw.isValid())
            return;
        QFile table(kCodepointTable);
        if (table.open(QIODevice::ReadOnly) && table.size() <= kMaxTableBytes)
            _table = table.readAll();
    }

    // The font file itself, drawn from directly: no lookup in the font database, which would
    // also pick a compressed (web) copy of the same font when the system has one.
    QRawFont raw;

    // The table is searched for a name when it is first asked for: a screen draws a few dozen
    // of its thousands of names, so parsing it whole would be wasted before the first frame.
    std::optional<char32_t> codepoint(const QString &name) const
    {
        const QMutexLocker lock(&_mutex);
        if (const auto known = _found.constFind(name); known != _found.constEnd())
            return *known;
        std::optional<char32_t> code;
        const QByteArray latin = name.toLatin1();
        const QByteArray quoted = '"' + latin + '"';
        const QByteArrayView all(_table);
        for (qsizetype at = all.indexOf(quoted); at >= 0 && !code;
             at = all.indexOf(quoted, at + 1)) {
            const qsizetype start = all.lastIndexOf('\n', at) + 1;
            qsizetype end = all.indexOf('\n', at);
            if (end < 0)
                end = all.size();
            const auto entry = parseCodepoint(all.sliced(start, end - start));
            if (entry && entry->first == latin)
                code = entry->second;
        }
        if (_found.size() >= kMaxKnownNames)
            _found.clear();
        _found.insert(name, code);
        return code;
    }

private:
    QFile _fontFile; // open while the font engine reads from its mapping
    QByteArray _table;
    mutable QMutex _mutex;
    mutable QHash<QString, std::optional<char32_t>> _found;
};

const IconFont &iconFont()
{
    // Made on first use and kept for the process: a font engine may not outlive the
    // application, so the static is never destroyed.
    static const IconFont *font = new IconFont;
    return *font;
}

// An outline's stroke is this fraction of the icon's size (2 px at 24 px).
constexpr qreal kOutlineStrokeDivisor = 12.0;

// A contour centred on the square the filled glyph would occupy.
void strokeCentred(QPainter &p, QPainterPath path, int size)
{
    path.translate(QRectF(0, 0, size, size).center() - path.boundingRect().center());
    p.strokePath(path, QPen(p.pen().color(), qMax(1.0, size / kOutlineStrokeDivisor)));
}

QPainterPath glyphPath(const QString &glyph, int size)
{
    QRawFont raw = iconFont().raw;
    raw.setPixelSize(size);
    QPainterPath path;
    for (const quint32 index : raw.glyphIndexesForString(glyph))
        path.addPath(raw.pathForGlyph(index));
    return path;
}

// A name the codepoint table does not know is drawn as text, which the font turns into its
// icon when it has a ligature of that name.
void drawNameAsLigature(QPainter &p, const QString &name, int size, IconStyle style)
{
    QFont font(iconFont().raw.familyName());
    font.setPixelSize(size);
    font.setStyleStrategy(QFont::NoFontMerging); // an unknown name must not fall back to letters
    if (style == IconStyle::Outlined) {
        QPainterPath path;
        path.addText(0, 0, font, name);
        strokeCentred(p, path, size);
    } else {
        p.setFont(font);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name);
    }
}

} // namespace

bool iconFontAvailable()
{
    return iconFont().raw.isValid();
}

QString iconCodepoint(const QString &name)
{
    const std::optional<char32_t> code = iconFont().codepoint(name);
    return code ? QString::fromUcs4(&*code, 1) : QString();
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
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(ink);
    const QString glyph = iconCodepoint(name);
    if (glyph.isEmpty()) {
        drawNameAsLigature(p, name, size, style);
    } else if (style == IconStyle::Outlined) {
        strokeCentred(p, glyphPath(glyph, size), size);
    } else {
        // Where drawText would put it: the advance and the line box centred in the icon.
        QRawFont raw = iconFont().raw;
        raw.setPixelSize(size);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(raw.glyphIndexesForString(glyph));
        run.setPositions({QPointF(0, 0)});
        const qreal advance = raw.advancesForGlyphIndexes(run.glyphIndexes()).value(0).x();
        const qreal lineHeight = raw.ascent() + raw.descent();
        p.drawGlyphRun(QPointF((size - advance) / 2, (size - lineHeight) / 2 + raw.ascent()), run);
    }
    p.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon icon(const QString &name, const QColor &colour, int size)
{
    QList<PaintedIconSize> sizes;
    for (const qreal ratio : {1.0, 2.0})
        sizes.append({qMax(1, qRound(size * ratio)), ratio});
    return paintedIcon(sizes, [=](const PaintedIconSize &at) {
        return iconPixmap(name, colour, size, at.devicePixelRatio);
    });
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
