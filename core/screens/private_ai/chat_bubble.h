#pragma once

#include <QColor>
#include <QFrame>
#include <QPair>
#include <QTextEdit>
#include <memory>

namespace kelvane {

// The panel of one message: round corners except the one next to its avatar, which stays almost
// sharp, so the bubble points at who is speaking. Give it a layout for its content.
class ChatBubble : public QFrame
{
    Q_OBJECT
public:
    enum class Tail { TopLeft, TopRight };

    ChatBubble(Tail tail, const QColor &fill, const QColor &border, QWidget *parent = nullptr);

    Tail tail() const { return _tail; }
    QColor fillColor() const { return _fill; }
    QColor borderColor() const { return _border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tail _tail;
    QColor _fill;
    QColor _border;
};

// A message's text as written: plain text, selectable, wrapping at word boundaries. It asks for
// the width of its longest line, so a short message gets a small bubble and a long one wraps at
// the bubble's limit. Keycap digits (1️⃣) are drawn with the emoji font as one symbol.
class ChatText : public QTextEdit
{
    Q_OBJECT
public:
    ChatText(const QString &text, const QColor &colour, QWidget *parent = nullptr);
    ~ChatText() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Wheel turns pass on to the conversation, which scrolls, not the bubble.
    bool viewportEvent(QEvent *event) override;

private:
    QTextDocument &measure() const;

    mutable std::unique_ptr<QTextDocument> _measure; // a copy laid out at asked widths
    mutable int _idealWidth = -1;
    mutable QPair<int, int> _lastHeightForWidth {-1, 0};
};

// A round avatar: a symbol on a filled circle.
class ChatAvatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultDiameter = 32;
    static constexpr int kDefaultGlyph = 18;

    ChatAvatar(const QString &iconName, const QColor &circle, const QColor &ink,
               QWidget *parent = nullptr, int diameter = kDefaultDiameter,
               int glyph = kDefaultGlyph);

    QString iconName() const { return _iconName; }
    QColor circleColor() const { return _circle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _iconName;
    QColor _circle;
    QColor _ink;
    int _glyph;
};

} // namespace kelvane
