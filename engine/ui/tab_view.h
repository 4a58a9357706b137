#pragma once

#include <QAbstractButton>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

class QHBoxLayout;

namespace engine::ui {

// Pages under a bar of text tabs. Choosing a tab slides the bar's indicator and the pages to it
// together (in app time, so sped-up tests see the slide end at once); once a slide ends only
// the current page is shown, so hidden pages never answer clicks or show up as visible text.
class TabView : public QWidget
{
    Q_OBJECT
public:
    explicit TabView(QWidget *parent = nullptr);

    // Appends a page; its tab button gets `buttonName` as object name. Returns the index.
    int addTab(QWidget *page, const QString &label, const QString &buttonName);
    int count() const { return int(_pages.size()); }
    QWidget *page(int index) const { return _pages.value(index); }
    QAbstractButton *tabButton(int index) const { return _buttons.value(index); }

    int currentIndex() const { return _current; }
    // Moves to `index`, sliding unless `animated` is false.
    void setCurrentIndex(int index, bool animated = true);
    // Where the slide is: the current index once it has ended, in between while it runs.
    qreal position() const { return _position; }
    bool isSliding() const { return _slide.state() == QAbstractAnimation::Running; }

Q_SIGNALS:
    void currentChanged(int index);

private:
    class Bar;
    class Pager;

    void setPosition(qreal position);

    Bar *_bar;
    Pager *_pager;
    QHBoxLayout *_buttonRow;
    QList<QWidget *> _pages;
    QList<QAbstractButton *> _buttons;
    QVariantAnimation _slide;
    int _current = -1;
    qreal _position = 0;
};

} // namespace engine::ui
