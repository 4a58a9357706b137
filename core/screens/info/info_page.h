#pragma once

#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QString>
#include <QStringList>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace engine::ui {
class Card;
}

namespace kelvane {

// Shared look of the help, privacy and terms pages.
namespace info {
inline constexpr QColor kLightGrey {0xBD, 0xBD, 0xBD}; // body text of sections and advice
inline constexpr int kPageMargin = 24;
} // namespace info

struct InfoPageLook
{
    QString objectName;
    QString title; // centred in the top bar
    QString iconName; // large, accent-coloured, above the heading
    QString heading;
};

// Gives `page` the information pages' frame: the top bar with its back arrow and centred title,
// and one scrolling column with the icon and heading at its top. Returns that column for the
// rest of the page's content.
QVBoxLayout *setUpInfoPage(QWidget *page, const InfoPageLook &look);

// "Last updated: …" of the privacy policy and the terms, in grey.
QLabel *makeLastUpdatedLabel();

// A rounded panel with an icon at the top left of a wrapped text (the privacy commitment, the
// terms' agreement note).
engine::ui::Card *makeNotePanel(const QString &iconName, const QColor &iconColour, int iconSize,
                                const QString &text, const engine::ui::TextStyle &style);

// A titled section: the title in bold above its body with airy lines, and room below it.
QWidget *makeInfoSection(const QString &title, const QString &body);

// A section body of an introductory line, an empty line and one "• " line per bullet.
QString bulletedBody(const QString &intro, const QStringList &bullets);

} // namespace kelvane
