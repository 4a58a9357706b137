/*
 * Builds the language list shown in a dialog and reports what the user does, without changing the
 * language itself. LanguageSelector makes one LanguageOption per entry of settingsLanguages and
 * turns a click on it into chosen with that entry's code; the close button becomes closeRequested.
 * SettingsScreen listens to both signals. Which option is current is fixed when it is made, so the
 * selector has to be created again to show another one.
 */
#include "core/screens/settings/language_selector.h"

#include "engine/ui/icon_button.h"
#include "engine/ui/icons.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/text.h"
#include "engine/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kLanguageSelectorRowRadius = 12;
constexpr int kLanguageSelectorRowPadding = 12;
constexpr int kRowGap = 8;
constexpr int kFlagBox = 36;
constexpr int kLanguageSelectorFlagSize = 20;
constexpr int kFlagRadius = 8;
constexpr int kTrailingSize = 22;
constexpr int kCurrentBorder = 2;
constexpr qreal kCurrentTint = 0.15;
constexpr int kTitleGap = 16;
constexpr engine::ui::TextStyle kLanguageSelectorNameStyle {15, QFont::Normal, palette::kWhite};
constexpr engine::ui::TextStyle kCurrentNameStyle {15, QFont::Bold, palette::kAccent};

QLabel *makeFlag(const QString &flag)
{
    auto *box = new QLabel(flag);
    // Keeps QLabel from guessing whether the string is rich text.
    box->setTextFormat(Qt::PlainText);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(kFlagBox, kFlagBox);
    box->setFont(engine::ui::emojiFont(kLanguageSelectorFlagSize));
    // The arguments fill in order: the colour goes to %1 and the radius to %2, giving a
    // border-radius of 8px.
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                           .arg(palette::kBackground.name())
                           .arg(kFlagRadius));
    return box;
}

} // namespace

LanguageOption::LanguageOption(const LanguageEntry &entry, bool current, QWidget *parent)
    : Card(parent), _entry(entry), _current(current)
{
    setObjectName(QStringLiteral("languageOption_") + entry.code);
    setClickable(true);
    setRadius(kLanguageSelectorRowRadius);
    // The visible name is a separate child label, so the clickable card needs an accessible name
    // of its own.
    setAccessibleName(entry.name);
    setBackground(current ? palette::withOpacity(palette::kAccent, kCurrentTint)
                          : QColor(palette::kCard));
    setBorderColor(current ? palette::kAccent : palette::kBorder);

    auto *name =
        engine::ui::makeLabel(entry.name, current ? kCurrentNameStyle : kLanguageSelectorNameStyle);
    name->setObjectName(QStringLiteral("languageName"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kLanguageSelectorRowPadding, kLanguageSelectorRowPadding,
                            kLanguageSelectorRowPadding, kLanguageSelectorRowPadding);
    row->setSpacing(kLanguageSelectorRowPadding);
    row->addWidget(makeFlag(entry.flag));
    row->addWidget(name, 1);
    row->addWidget(current ? new engine::ui::IconLabel(QStringLiteral("check_circle"),
                                                       palette::kAccent, kTrailingSize)
                           : new engine::ui::IconLabel(QStringLiteral("chevron_right"),
                                                       palette::kGrey, kTrailingSize));
}

void LanguageOption::paintEvent(QPaintEvent *event)
{
    // The card paints first, so the heavier outline lands on top of its thin one.
    Card::paintEvent(event);
    if (!_current)
        return;
    // The card draws a one-pixel outline; the current language gets a heavier one.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so a 2-pixel line reaches 1 pixel to each side. The inset of 2
    // / 2.0 = 1 moves the path in and keeps the line within the widget; on the bare rectangle its
    // outer half would be clipped.
    const qreal inset = kCurrentBorder / 2.0;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                           kLanguageSelectorRowRadius, kLanguageSelectorRowRadius);
    p.setPen(QPen(palette::kAccent, kCurrentBorder));
    p.drawPath(outline);
}

LanguageSelector::LanguageSelector(const QString &title, const QString &currentCode,
                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("languageSelector"));
    auto *heading = engine::ui::makeLabel(title, engine::ui::text::kTitle);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    auto *close = new engine::ui::IconButton(QStringLiteral("close"), palette::kGrey);
    close->setObjectName(QStringLiteral("closeLanguageSelectorButton"));
    close->setLabel(QStringLiteral("Close"));
    connect(close, &engine::ui::IconButton::clicked, this, &LanguageSelector::closeRequested);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(heading, 1);
    titleRow->addWidget(close, 0, Qt::AlignVCenter);

    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(kRowGap);
    for (const LanguageEntry &entry : settingsLanguages()) {
        // The codes in the table differ, so at most one row is current; a code that is not in it
        // marks none.
        auto *option = new LanguageOption(entry, entry.code == currentCode);
        // A click on the current language is reported like the others.
        connect(option, &LanguageOption::clicked, this,
                [this, code = entry.code] { Q_EMIT chosen(code); });
        rowColumn->addWidget(option);
        _options << option;
    }
    _list = engine::ui::makeVerticalScroll(rows, QStringLiteral("languageList"));
    // Has to come after the loop, since the size hint counts the rows added so far. A hint of 300
    // gives a list 300 pixels high; a hint of 520 is cut to 400 and the rest scrolls.
    _list->setFixedHeight(std::min(kMaxListHeight, rows->sizeHint().height()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kTitleGap);
    column->addLayout(titleRow);
    column->addWidget(_list);
}

} // namespace kelvane
