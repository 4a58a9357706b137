/*
 * Keeps a row of tab buttons, a sliding indicator and a strip of pages in step. One fractional
 * position drives the picture: setPosition passes it to the bar, which places the indicator, and
 * to the pager, which places the pages. setCurrentIndex changes the logical index and the checked
 * button at once, then either animates the position towards that index or jumps there. While a
 * slide runs, the current index is thus already the target and the position lags behind.
 */
#include "engine/ui/tab_view.h"

#include "engine/ui/motion.h"
#include "engine/ui/palette.h"
#include "engine/ui/text.h"
#include "engine/ui/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace engine::ui {

using namespace std::chrono_literals;

namespace {
constexpr time::Millis kSlide = 300ms;
constexpr int kBarHeight = 44;
constexpr int kBarInset = 4;
constexpr int kBarRadius = 12;
constexpr int kIndicatorRadius = 9;
constexpr int kLabelSize = 14;
constexpr int kLabelPadding = 12;
constexpr int kBarToPages = 12;

// One tab's label: white and bold over the indicator, grey elsewhere.
class TabButton : public QAbstractButton
{
public:
    TabButton(const QString &label, QWidget *parent) : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        // Exclusivity is left to TabView, which sets the checked state of every button whenever
        // the index changes.
        setAutoExclusive(false);
        setFont(textFont(kLabelSize, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override
    {
        return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * kLabelPadding,
                kBarHeight - 2 * kBarInset};
    }
    // Much less than the size hint, so a narrow bar can squeeze its tabs; the label is then elided
    // when painted.
    QSize minimumSizeHint() const override { return {2 * kLabelPadding, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(isChecked() ? palette::kWhite : palette::kGrey);
        const QString shown =
            QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 2 * kLabelPadding);
        p.drawText(rect(), Qt::AlignCenter, shown);
        if (hasFocus()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(palette::kLightBlue, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kIndicatorRadius,
                              kIndicatorRadius);
        }
    }
};

} // namespace

// The rounded bar; its indicator sits under the tab at the slide's position.
class TabView::Bar : public QWidget
{
public:
    explicit Bar(QWidget *parent) : QWidget(parent) { setFixedHeight(kBarHeight); }

    void setIndicator(qreal position, int count)
    {
        _position = position;
        _count = count;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(palette::kBorder, kBorderWidth));
        p.setBrush(palette::kCard);
        p.drawRoundedRect(outer, kBarRadius, kBarRadius);
        // Before the first tab there is no slot to mark, and the division below needs a count
        // above zero.
        if (_count <= 0)
            return;
        // The slots match the button row, which has the same inset, no spacing and equal stretch.
        // In a bar 408 wide with four tabs a slot is 100 wide, and position 1.5 puts the indicator
        // at x = 154, halfway between the second and third tabs.
        const qreal tabWidth = qreal(width() - 2 * kBarInset) / _count;
        const QRectF indicator(kBarInset + _position * tabWidth, kBarInset, tabWidth,
                               height() - 2 * kBarInset);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::kAccent);
        p.drawRoundedRect(indicator, kIndicatorRadius, kIndicatorRadius);
    }

private:
    qreal _position = 0;
    int _count = 0;
};

// The pages side by side, one view wide, offset by the slide's position.
class TabView::Pager : public QWidget
{
public:
    explicit Pager(TabView *view) : QWidget(view), _view(view)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void place(const QList<QWidget *> &pages, qreal position)
    {
        const int w = width();
        const int h = height();
        for (int i = 0; i < pages.size(); ++i) {
            // With a width of 400 and position 0.25, page 0 lies at -100 and page 1 at 300, both
            // in view, while page 2 at 700 is hidden.
            const int x = qRound((i - position) * w);
            pages[i]->setGeometry(x, 0, w, h);
            const bool inView = x < w && x + w > 0;
            // The test is true only when the page's own hidden flag disagrees with what is wanted.
            // isHidden() is used because isVisible() is also false while a parent is hidden, which
            // would ask for a needless show on each call.
            if (pages[i]->isHidden() == inView)
                pages[i]->setVisible(inView);
        }
    }

protected:
    // Page geometry is set by hand, not by a layout, so each resize has to place the pages again,
    // even in the middle of a slide.
    void resizeEvent(QResizeEvent *) override { place(_view->_pages, _view->_position); }

private:
    TabView *_view;
};

TabView::TabView(QWidget *parent)
    : QWidget(parent), _bar(new Bar(this)), _pager(new Pager(this)), _buttonRow(new QHBoxLayout)
{
    _buttonRow->setContentsMargins(kBarInset, kBarInset, kBarInset, kBarInset);
    _buttonRow->setSpacing(0);
    _bar->setLayout(_buttonRow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBarToPages);
    column->addWidget(_bar);
    column->addWidget(_pager, 1);

    _slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPosition(value.toReal()); });
    // Lands exactly on the whole index, so that neighbouring pages are hidden. stop() does not
    // emit finished, so an interrupted slide does not snap.
    connect(&_slide, &QVariantAnimation::finished, this, [this] { setPosition(_current); });
}

int TabView::addTab(QWidget *page, const QString &label, const QString &buttonName)
{
    const int index = count();
    // Reparenting leaves the page hidden and gives its ownership to the pager; setPosition below
    // shows it if it is in view.
    page->setParent(_pager);
    _pages.append(page);
    auto *button = new TabButton(label, _bar);
    button->setObjectName(buttonName);
    // The index is fixed at this moment, which holds because tabs are only ever appended.
    connect(button, &QAbstractButton::clicked, this, [this, index] { setCurrentIndex(index); });
    _buttonRow->addWidget(button, 1);
    _buttons.append(button);
    // The first tab becomes current without a currentChanged signal.
    if (_current < 0)
        _current = index;
    button->setChecked(index == _current);
    setPosition(_current);
    return index;
}

void TabView::setCurrentIndex(int index, bool animated)
{
    if (index < 0 || index >= count())
        return;
    const bool changed = index != _current;
    _current = index;
    // This also repairs a click on the current tab: being checkable, the button has just unchecked
    // itself and is checked again here.
    for (int i = 0; i < _buttons.size(); ++i)
        _buttons[i]->setChecked(i == index);
    // qFuzzyCompare is relative and unreliable near zero, so both sides are shifted by one; at tab
    // 0 it compares 1 with 1. A view that is not visible, or already at the index, takes the
    // direct branch.
    if (animated && isVisible() && !qFuzzyCompare(_position + 1, index + 1.0)) {
        _slide.stop();
        _slide.setDuration(motion::realMs(kSlide));
        _slide.setStartValue(_position);
        _slide.setEndValue(qreal(index));
        _slide.start();
    } else {
        _slide.stop();
        setPosition(index);
    }
    // Emitted as the slide begins, not when it ends, and not when the current tab is chosen again.
    if (changed)
        Q_EMIT currentChanged(index);
}

void TabView::setPosition(qreal position)
{
    _position = position;
    _bar->setIndicator(position, count());
    _pager->place(_pages, position);
}

} // namespace engine::ui
