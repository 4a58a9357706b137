/*
 * Lays out a fixed-height row of back arrow, stretching title, balancing spacer and any trailing
 * controls, and turns a press of the arrow into navigation. The arrow's click goes through goBack,
 * which chooses between the page's own handler and the enclosing PageStack.
 */
#include "engine/ui/app_bar.h"

#include "engine/ui/icon_button.h"
#include "engine/ui/page_stack.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>

namespace engine::ui {
namespace {
constexpr int kPadLeft = 4;
constexpr int kPadRight = 12;
constexpr int kTitleGap = 4;
} // namespace

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent),
      _back(new IconButton(QStringLiteral("arrow_back"), palette::kWhite, this)),
      _title(makeLabel(title, text::kTitle, this)),
      _balance(new QWidget(this))
{
    setFixedHeight(kHeight);
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setLabel(QStringLiteral("Back"));
    _title->setObjectName(QStringLiteral("appBarTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadLeft, 0, kPadRight, 0);
    row->setSpacing(kTitleGap);
    row->addWidget(_back);
    // The stretch gives the title all spare width, which pushes the spacer and trailing widgets to
    // the right end.
    row->addWidget(_title, 1);
    // Mirrors the arrow and the outer padding, so a centred title sits in the bar's middle.
    _balance->setFixedWidth(_back->sizeHint().width() + kPadLeft - kPadRight);
    _balance->hide();
    row->addWidget(_balance);
    connect(_back, &IconButton::clicked, this, &AppBar::goBack);
}

void AppBar::setTitle(const QString &title)
{
    _title->setText(title);
}

QString AppBar::title() const
{
    return _title->text();
}

void AppBar::setTitleCentred(bool centred)
{
    _title->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // A hidden widget takes no room in the layout. Shown beside a 48-pixel arrow it is 48 + 4 - 12
    // = 40 wide, so both sides of the title take 56: 4 + 48 + 4 and 4 + 40 + 12.
    _balance->setVisible(centred);
}

void AppBar::addTrailing(QWidget *widget)
{
    static_cast<QHBoxLayout *>(layout())->addWidget(widget);
}

void AppBar::setBackLabel(const QString &label)
{
    _back->setLabel(label);
}

void AppBar::goBack()
{
    // Checked at each press, so connecting or disconnecting a handler later takes effect at once.
    // With no handler and no enclosing stack the press does nothing.
    if (isSignalConnected(QMetaMethod::fromSignal(&AppBar::backRequested))) {
        Q_EMIT backRequested();
        return;
    }
    if (PageStack *stack = PageStack::of(this))
        stack->pop();
}

} // namespace engine::ui
