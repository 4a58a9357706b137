/*
 * Shows a conversation as a column of row widgets and scrolls it smoothly to its end. No separate
 * list of shown messages is kept: setMessages() compares the new list with the messages held by
 * the rows themselves. A scroll request passes from scrollToBottom() through a zero timer to
 * startGlide(), which runs an animation from 0 to 1 whose steps move the scroll bar in glideTo().
 * Set the messages before asking for the scroll, so that the glide covers the new rows.
 */
#include "core/screens/private_ai/message_list.h"

#include "core/screens/private_ai/message_row.h"
#include "engine/ui/layout_helpers.h"
#include "engine/ui/motion.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvane {

namespace {
using namespace std::chrono_literals;
constexpr int kMessageListMargin = 16;
constexpr int kMessageListRowSpacing = 16;
constexpr engine::time::Millis kGlideDuration = 300ms;
// The glide aims past the end, so that the end is still reached when a row grows meanwhile
// (the scroll bar stops at its maximum).
constexpr int kOvershoot = 80;

// The standard ease-out curve: fast at first, settling gently.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
} // namespace

MessageList::MessageList(QWidget *parent)
    : QWidget(parent), _content(new QWidget), _column(new QVBoxLayout(_content))
{
    setObjectName(QStringLiteral("messageList"));
    _column->setContentsMargins(kMessageListMargin, kMessageListMargin, kMessageListMargin,
                                kMessageListMargin);
    _column->setSpacing(kMessageListRowSpacing);
    // With few messages this stretch takes the spare height below the rows and keeps them at the
    // top.
    _column->addStretch(1);
    _scroll = engine::ui::makeVerticalScroll(_content, QStringLiteral("messageScroll"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);

    _glide.setStartValue(0.0);
    _glide.setEndValue(1.0);
    _glide.setEasingCurve(easeOut());
    connect(&_glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { glideTo(v.toReal()); });
}

void MessageList::setMessages(const QList<ChatMessage> &messages)
{
    QList<MessageRow *> shown = rows();
    // Rows [a, b] against [a, b, c] continue, and only c is added. Against [a, x] or [a] they
    // don't, and all rows are built again.
    bool continues = shown.size() <= messages.size();
    for (qsizetype i = 0; continues && i < shown.size(); ++i)
        continues = shown[i]->message() == messages[i];
    if (!continues) {
        for (MessageRow *row : shown)
            engine::ui::retireWidget(row);
        shown.clear();
    }
    for (qsizetype i = shown.size(); i < messages.size(); ++i) {
        auto *row = new MessageRow(messages[i], _content);
        connect(row, &MessageRow::quickReplyTapped, this, &MessageList::quickReplyTapped);
        // Rows go above the closing stretch.
        _column->insertWidget(_column->count() - 1, row);
    }
}

QList<MessageRow *> MessageList::rows() const
{
    return _content->findChildren<MessageRow *>(Qt::FindDirectChildrenOnly);
}

void MessageList::scrollToBottom()
{
    _glideAsked = true;
    QTimer::singleShot(0, this, &MessageList::startGlide);
}

void MessageList::startGlide()
{
    // Cleared even when the list is hidden, or isGliding() would stay true for a request that is
    // dropped here.
    _glideAsked = false;
    if (!isVisible())
        return;
    // New rows must be laid out before the end of the list is known.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _glide.stop();
    // A request made during a glide starts again from the position reached, so the list doesn't
    // jump back.
    _glideFrom = _scroll->verticalScrollBar()->value();
    _glide.setDuration(engine::ui::motion::realMs(kGlideDuration));
    _glide.start();
}

void MessageList::glideTo(qreal progress)
{
    QScrollBar *bar = _scroll->verticalScrollBar();
    // The maximum is read at each step, since it can grow during the glide. From 100 with a
    // maximum of 500 the target is 580: progress 0.5 gives 340, and 0.9 gives 532, which the bar
    // holds at 500.
    const int target = bar->maximum() + kOvershoot;
    bar->setValue(_glideFrom + qRound((target - _glideFrom) * progress));
}

} // namespace kelvane
