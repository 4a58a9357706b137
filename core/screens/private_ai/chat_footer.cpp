/*
 * Provides two strips for the chat: a spinner beside a line of text naming the model being asked,
 * and a row of prompt chips that scrolls sideways without visible scroll bars. A chip click leaves
 * as promptTapped() with the prompt's full text, so the receiver needs no index or list. Wheel
 * turns over the chips are caught by an event filter and turned into horizontal movement.
 */
#include "core/screens/private_ai/chat_footer.h"

#include "engine/ui/chip.h"
#include "engine/ui/spinner.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kChatFooterPadH = 16;
constexpr int kChatFooterPadV = 6;
constexpr int kSpinnerSize = 14;
constexpr int kChatFooterChipSpacing = 8;
constexpr engine::ui::TextStyle kTypingStyle {12, QFont::Normal, palette::kGrey};
} // namespace

TypingIndicator::TypingIndicator(QWidget *parent)
    : QWidget(parent), _label(engine::ui::makeLabel(QString(), kTypingStyle))
{
    setObjectName(QStringLiteral("typingIndicator"));
    _label->setObjectName(QStringLiteral("typingText"));
    auto *spinner = new engine::ui::Spinner(nullptr, kSpinnerSize);
    spinner->setLineWidth(2);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kChatFooterPadH, kChatFooterPadV, kChatFooterPadH, kChatFooterPadV);
    row->setSpacing(kChatFooterPadV + 2);
    row->addWidget(spinner);
    row->addWidget(_label, 1);
}

// The label starts empty, so a name has to be set before the indicator has any text to show.
void TypingIndicator::setModelName(const QString &name)
{
    _label->setText(QStringLiteral("Consultando ") + name + QStringLiteral("..."));
}

QString TypingIndicator::text() const
{
    return _label->text();
}

StarterChips::StarterChips(const QStringList &prompts, QWidget *parent)
    : QWidget(parent), _scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("starterChips"));
    setFixedHeight(kHeight);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(kChatFooterPadH, 0, kChatFooterPadH, 0);
    row->setSpacing(kChatFooterChipSpacing);
    for (const QString &prompt : prompts) {
        auto *chip = new engine::ui::Chip(prompt);
        chip->setObjectName(QStringLiteral("starterChip"));
        // The lambda keeps its own copy of the prompt, since the caller's list may be gone by the
        // time of a click.
        connect(chip, &QAbstractButton::clicked, this,
                [this, prompt] { Q_EMIT promptTapped(prompt); });
        row->addWidget(chip);
    }

    _scroll->setObjectName(QStringLiteral("starterChipsScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's size but never less than its own minimum, so a row of chips
    // too wide for the view scrolls.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(content);
    // Wheel events over the chips reach the viewport, not this widget, so the filter has to sit
    // there.
    _scroll->viewport()->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);
}

bool StarterChips::eventFilter(QObject *watched, QEvent *event)
{
    // The row has no vertical extent to scroll: a vertical wheel turn moves it sideways.
    if (watched == _scroll->viewport() && event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
        QScrollBar *bar = _scroll->horizontalScrollBar();
        // A sideways delta wins over a vertical one. With the bar at 100, a turn of -120 moves it
        // to 220; setValue() keeps the result within the bar's range.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
        // Returning true ends the event here, so the scroll area does not handle the same turn
        // again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvane
