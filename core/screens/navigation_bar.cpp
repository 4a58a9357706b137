/*
 * Builds a row of checkable tool buttons from a list of tabs and draws the one at _current in the
 * accent colour. A click goes through setCurrentIndex(), which stores the index and has restyle()
 * redo the whole row, and then emits tabSelected(); calling setCurrentIndex() from code changes
 * the look without that signal. _tabs and _buttons are filled in the same order, so one index
 * serves both.
 */
#include "core/screens/navigation_bar.h"

#include "engine/ui/icons.h"
#include "engine/ui/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kNavigationBarIconSize = 24;
constexpr int kLabelPixelSize = 11;
} // namespace

NavigationBar::NavigationBar(const QList<Tab> &tabs, QWidget *parent) : QWidget(parent), _tabs(tabs)
{
    setObjectName(QStringLiteral("navigationBar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // The top pixel stays free of buttons for the border line that paintEvent() draws there.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < _tabs.size(); ++i) {
        auto *button = new QToolButton;
        button->setObjectName(_tabs[i].objectName);
        button->setText(_tabs[i].label);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(kNavigationBarIconSize, kNavigationBarIconSize));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QFont font = button->font();
        font.setPixelSize(kLabelPixelSize);
        button->setFont(font);
        // The signal also goes out when the current tab is clicked again, though its look does not
        // change.
        connect(button, &QToolButton::clicked, this, [this, i] {
            setCurrentIndex(i);
            Q_EMIT tabSelected(i);
        });
        row->addWidget(button);
        _buttons.append(button);
    }
    // _current is still -1, so index 0 counts as a change and gives the buttons their first icons
    // and styles. Without tabs, 0 is out of range, falls back to -1 and nothing is styled.
    setCurrentIndex(0);
}

void NavigationBar::setCurrentIndex(int index)
{
    if (index < 0 || index >= _buttons.size())
        index = _current;
    if (index == _current) {
        // A click on the current tab must leave it checked; the look stays as it is.
        if (QToolButton *current = _buttons.value(_current))
            current->setChecked(true);
        return;
    }
    _current = index;
    restyle();
}

QToolButton *NavigationBar::button(int index) const
{
    // value() gives null for an index outside the list, so callers must check the result.
    return _buttons.value(index);
}

void NavigationBar::restyle()
{
    for (int i = 0; i < _buttons.size(); ++i) {
        const bool active = i == _current;
        const QColor colour = active ? palette::kAccent : palette::kGrey;
        QToolButton *button = _buttons[i];
        // No button group links the buttons, so the previous tab must be unchecked here.
        // setChecked() does not emit clicked(), so this cannot loop back into the click handler.
        button->setChecked(active);
        button->setIcon(engine::ui::icon(_tabs[i].iconName, colour, kNavigationBarIconSize));
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; border: none; background: transparent; "
                           "font-weight: %2; }")
                .arg(colour.name(), active ? QStringLiteral("600") : QStringLiteral("400")));
    }
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette::kCard);
    p.fillRect(QRect(0, 0, width(), 1), palette::kBorder);
}

} // namespace kelvane
