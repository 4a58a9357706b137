#pragma once

#include <QWidget>

class QLabel;

namespace engine::ui {

class IconButton;

// The flat title bar of a pushed page: a back arrow ("backButton") and a title ("appBarTitle"),
// on the background colour. The arrow pops the page from its PageStack unless something is
// connected to `backRequested` (then that decides). The arrow is named "Back" for people and
// screen readers; a page in another language gives its own word with setBackLabel.
class AppBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit AppBar(const QString &title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    // Centres the title over the whole bar (information pages); it starts next to the arrow
    // otherwise.
    void setTitleCentred(bool centred);
    // Controls at the right end (an action button).
    void addTrailing(QWidget *widget);
    void setBackLabel(const QString &label);
    IconButton *backButton() const { return _back; }

Q_SIGNALS:
    void backRequested();

private:
    void goBack();

    IconButton *_back;
    QLabel *_title;
    QWidget *_balance; // as wide as the arrow, at the right end, while the title is centred
};

} // namespace engine::ui
