#pragma once

#include "engine/ui/palette.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace engine::ui {

inline const QString kTextFontFamily = QStringLiteral("Noto Sans");
inline const QString kEmojiFontFamily = QStringLiteral("Noto Color Emoji");
// Han characters are drawn differently in Chinese and Japanese: the face follows the interface
// language (Simplified Chinese for Chinese, Japanese for every other language).
inline const QString kChineseFontFamily = QStringLiteral("Noto Sans CJK SC");
inline const QString kJapaneseFontFamily = QStringLiteral("Noto Sans CJK JP");

// The CJK face for an interface language code ("zh", "ja", ...).
QString cjkFontFamily(const QString &languageCode);
// Sets the interface language that text fonts follow, for the fonts made from now on and for
// every widget's font already made with textFont (and the application's default font).
void setTextLanguage(const QString &languageCode);
QString textLanguage();

// The text font at a pixel size; emoji fall back to the colour emoji font, and Chinese and
// Japanese characters to the CJK face of the interface language.
QFont textFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// A font for flag emoji and other pictographs, in colour.
QFont emojiFont(int pixelSize);

struct TextStyle
{
    int pixelSize = 14;
    QFont::Weight weight = QFont::Normal;
    QColor colour = palette::kWhite;
};

namespace text {
inline constexpr TextStyle kHeadline {28, QFont::Bold, palette::kWhite};
inline constexpr TextStyle kTitle {20, QFont::Bold, palette::kWhite};
inline constexpr TextStyle kSubtitle {16, QFont::DemiBold, palette::kWhite};
inline constexpr TextStyle kBody {14, QFont::Normal, palette::kWhite};
inline constexpr TextStyle kSecondary {14, QFont::Normal, palette::kGrey};
inline constexpr TextStyle kCaption {12, QFont::Normal, palette::kGrey};
} // namespace text

// A label that shows `text` as plain text (never guessed as rich text) in `style`.
QLabel *makeLabel(const QString &text, const TextStyle &style = text::kBody,
                  QWidget *parent = nullptr);
// Restyles an existing label.
void setTextStyle(QLabel *label, const TextStyle &style);
// The colour of a label's (or label-like widget's) text.
void setTextColor(QWidget *widget, const QColor &colour);

} // namespace engine::ui
