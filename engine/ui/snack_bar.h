#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <chrono>
#include <optional>

class QVariantAnimation;

namespace engine::ui {

// One floating message: white, medium-weight plain text on a rounded panel. It paints its own
// text (never rich text) so that it can fade as a whole.
class SnackBar : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text CONSTANT)
public:
    SnackBar(const QString &text, const QColor &colour, QWidget *parent);
    QString text() const { return _text; }
    QColor color() const { return _colour; }
    void setOpacity(qreal opacity);
    qreal opacity() const { return _opacity; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    QColor _colour;
    qreal _opacity = 1.0;
};

// Shows snack bars over `host` one after another, each floating above a bottom inset (the
// navigation bar), for its duration (4 s of app time unless given), with a short fade in and out.
// The bars let pointer input through: they carry no action.
// (This header stays free of the time facility's coroutine headers, which moc cannot read.)
class SnackBarQueue : public QObject
{
    Q_OBJECT
public:
    using Millis = std::chrono::milliseconds; // app time, as engine::time::Millis
    static constexpr Millis kDefaultDuration = Millis(4000);

    explicit SnackBarQueue(QWidget *host);
    ~SnackBarQueue() override;

    // Keeps the bars above `anchor` (the bottom bar) while it is shown; nullptr for none.
    void setBottomAnchor(QWidget *anchor);
    // A fixed inset in pixels, used when there is no shown anchor.
    void setBottomInset(int pixels);

    void show(const QString &text, std::optional<QColor> colour = std::nullopt,
              std::optional<Millis> duration = std::nullopt);
    // Ends the current message early; the next one follows.
    void dismissCurrent();
    // Drops everything, at once.
    void clear();

    bool isShowing() const { return !_bar.isNull(); }
    QString currentMessage() const;
    QColor currentColor() const;
    QStringList queuedMessages() const;
    SnackBar *currentBar() const { return _bar; }

    // The queue kept by the window of `widget` (one per window), made on first use.
    static SnackBarQueue *of(QWidget *widget);

Q_SIGNALS:
    void shown(const QString &text);
    void dismissed(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Message
    {
        QString text;
        QColor colour;
        Millis duration;
    };

    void showNext();
    void fadeOut();
    void finishCurrent();
    void place();
    int bottomInset() const;

    QPointer<QWidget> _host;
    QPointer<QWidget> _anchor;
    int _inset = 0;
    QQueue<Message> _queue;
    QPointer<SnackBar> _bar;
    QTimer _displayTimer;
    QVariantAnimation *_fade;
    bool _leaving = false;
};

} // namespace engine::ui
