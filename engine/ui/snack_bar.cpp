/*
 * Shows short messages one at a time near the bottom of a window. show() queues a message;
 * showNext() turns the oldest into a bar, fades it in and starts the display timer, whose timeout
 * runs fadeOut(); the end of that fade calls finishCurrent(), which removes the bar and moves on
 * to the next message. A set _bar means that a message is on screen, and _leaving tells a fade-out
 * from a fade-in. place() repositions the bar when the host or the anchor changes.
 */
#include "engine/ui/snack_bar.h"

#include "engine/ui/motion.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>

namespace engine::ui {
namespace {
constexpr int kSnackBarTextSize = 14;
constexpr int kSnackBarPadH = 16;
constexpr int kSnackBarPadV = 14;
constexpr int kSnackBarRadius = 10;
constexpr int kSideMargin = 16;
constexpr int kBottomMargin = 12;
constexpr int kMaxWidth = 560;
// Shared by measuring and drawing; if they wrapped differently, the text would no longer match the
// bar's height.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
const char *const kQueueName = "snackBarQueue";
} // namespace

SnackBar::SnackBar(const QString &text, const QColor &colour, QWidget *parent)
    : QFrame(parent), _text(text), _colour(colour)
{
    setObjectName(QStringLiteral("snackBar"));
    setFont(textFont(kSnackBarTextSize, QFont::Medium));
    // The bar carries no action: taps reach what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SnackBar::setOpacity(qreal opacity)
{
    _opacity = opacity;
    update();
}

int SnackBar::heightForWidth(int width) const
{
    const QFontMetrics fm(font());
    // The rectangle's height is just ample room, so the width alone decides the wrapping. At width
    // 360 the text gets 360 - 32 = 328, and a text block 17 high makes the bar 17 + 28 = 45.
    const QRect text =
        fm.boundingRect(QRect(0, 0, qMax(1, width - 2 * kSnackBarPadH), 100000), kTextFlags, _text);
    return text.height() + 2 * kSnackBarPadV;
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(_opacity);
    p.setPen(_colour == palette::kCard ? QPen(palette::kBorder, 1) : Qt::NoPen);
    p.setBrush(_colour);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSnackBarRadius,
                      kSnackBarRadius);
    p.setPen(palette::kWhite);
    p.setFont(font());
    p.drawText(rect().adjusted(kSnackBarPadH, kSnackBarPadV, -kSnackBarPadH, -kSnackBarPadV),
               kTextFlags, _text);
}

SnackBarQueue::SnackBarQueue(QWidget *host)
    : QObject(host), _host(host), _fade(new QVariantAnimation(this))
{
    _displayTimer.setSingleShot(true);
    _displayTimer.setTimerType(Qt::PreciseTimer);
    connect(&_displayTimer, &QTimer::timeout, this, &SnackBarQueue::fadeOut);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (_bar)
            _bar->setOpacity(v.toReal());
    });
    // A finished fade-in arrives here too and must leave the bar up; only a fade-out sets
    // _leaving.
    connect(_fade, &QVariantAnimation::finished, this, [this]() {
        if (_leaving)
            finishCurrent();
    });
    if (_host)
        _host->installEventFilter(this);
}

SnackBarQueue::~SnackBarQueue()
{
    // The bar is a child of the host, not of the queue, so it wouldn't go with the queue by
    // itself.
    delete _bar;
}

void SnackBarQueue::setBottomAnchor(QWidget *anchor)
{
    // A former anchor would otherwise go on triggering place().
    if (_anchor)
        _anchor->removeEventFilter(this);
    _anchor = anchor;
    if (_anchor)
        _anchor->installEventFilter(this);
    place();
}

void SnackBarQueue::setBottomInset(int pixels)
{
    _inset = pixels;
    place();
}

void SnackBarQueue::show(const QString &text, std::optional<QColor> colour,
                         std::optional<Millis> duration)
{
    _queue.enqueue({text, colour.value_or(palette::kCard), duration.value_or(kDefaultDuration)});
    // With a bar already up the message just waits; finishCurrent() gets to it.
    if (!_bar)
        showNext();
}

void SnackBarQueue::showNext()
{
    if (_queue.isEmpty() || !_host)
        return;
    const Message message = _queue.dequeue();
    _bar = new SnackBar(message.text, message.colour, _host);
    // Transparent and in place before it is shown, so the bar doesn't flash at full strength or in
    // a wrong spot.
    _bar->setOpacity(0);
    _leaving = false;
    place();
    _bar->show();
    _bar->raise();
    _fade->stop();
    _fade->setDuration(motion::realMs(motion::kQuick));
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    _fade->start();
    // Runs from the start of the fade-in, so the duration includes that fade but not the one at
    // the end.
    _displayTimer.start(time::realMs(message.duration));
    Q_EMIT shown(message.text);
}

// Reached from the timer and from dismissCurrent(); a second call during the fade-out is ignored,
// so the fade doesn't restart. It starts at the present opacity: a bar dismissed at 0.6 while
// appearing goes from 0.6 to 0.
void SnackBarQueue::fadeOut()
{
    if (!_bar || _leaving)
        return;
    _displayTimer.stop();
    _leaving = true;
    _fade->stop();
    _fade->setDuration(motion::realMs(motion::kQuick));
    _fade->setStartValue(_bar->opacity());
    _fade->setEndValue(0.0);
    _fade->start();
}

void SnackBarQueue::finishCurrent()
{
    _leaving = false;
    if (!_bar)
        return;
    // Copied now because the signal goes out after the bar has been let go.
    const QString text = _bar->text();
    _bar->hide();
    _bar->deleteLater();
    _bar = nullptr;
    Q_EMIT dismissed(text);
    showNext();
}

void SnackBarQueue::dismissCurrent()
{
    fadeOut();
}

// Emptying the queue first means that the showNext() inside finishCurrent() finds nothing. A fade
// stopped midway doesn't report that it finished, so finishCurrent() is called directly: the bar
// goes without fading, and `dismissed` is emitted for it but not for the messages that were
// waiting.
void SnackBarQueue::clear()
{
    _queue.clear();
    _displayTimer.stop();
    _fade->stop();
    finishCurrent();
}

QString SnackBarQueue::currentMessage() const
{
    return _bar ? _bar->text() : QString();
}

QColor SnackBarQueue::currentColor() const
{
    return _bar ? _bar->color() : QColor();
}

QStringList SnackBarQueue::queuedMessages() const
{
    QStringList texts;
    for (const Message &m : _queue)
        texts << m.text;
    return texts;
}

int SnackBarQueue::bottomInset() const
{
    // The distance from the host's bottom edge up to the anchor's top: a host 600 high with the
    // anchor at y = 544 gives 56. A hidden anchor doesn't count, and the fixed inset applies.
    if (_anchor && _anchor->isVisible() && _host)
        return _host->height() - _anchor->mapTo(_host.data(), QPoint(0, 0)).y();
    return _inset;
}

void SnackBarQueue::place()
{
    if (!_bar || !_host)
        return;
    // In a host 800 × 600 with an inset of 56 and a bar 45 high, the width is min(560, 768) = 560,
    // x is 120 and y is 600 - 56 - 12 - 45 = 487.
    const int width = qMin(kMaxWidth, _host->width() - 2 * kSideMargin);
    const int height = _bar->heightForWidth(width);
    const int x = (_host->width() - width) / 2;
    const int y = _host->height() - bottomInset() - kBottomMargin - height;
    _bar->setGeometry(x, y, width, height);
}

bool SnackBarQueue::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        // Host and anchor both lead here; the anchor's Show and Hide matter because they switch
        // bottomInset() between its two sources.
        place();
        break;
    case QEvent::ChildAdded:
        // Whatever the host gains later (an overlay, a dialog) must not hide the bar.
        if (watched == _host && _bar)
            _bar->raise();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

SnackBarQueue *SnackBarQueue::of(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    // The name and the direct-children search give each window one queue: the first request
    // creates it as the window's child, and later ones from any widget in that window find it
    // again.
    if (auto *queue = window->findChild<SnackBarQueue *>(QLatin1String(kQueueName),
                                                         Qt::FindDirectChildrenOnly))
        return queue;
    auto *queue = new SnackBarQueue(window);
    queue->setObjectName(QLatin1String(kQueueName));
    return queue;
}

} // namespace engine::ui
