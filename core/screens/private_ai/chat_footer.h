#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace kelvane {

// "Consultando <model>..." with a small spinner, shown while an answer is awaited.
class TypingIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit TypingIndicator(QWidget *parent = nullptr);
    void setModelName(const QString &name);
    QString text() const;

private:
    QLabel *_label;
};

// The suggested prompts above the input field: one row of chips that scrolls sideways (the
// mouse wheel scrolls it too).
class StarterChips : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 38;

    explicit StarterChips(const QStringList &prompts, QWidget *parent = nullptr);

Q_SIGNALS:
    void promptTapped(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *_scroll;
};

} // namespace kelvane
