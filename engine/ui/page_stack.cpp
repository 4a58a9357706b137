/*
 * Keeps a root page and a list of pushed pages in one stacked layout; the current page is the last
 * pushed one, or the root when none is left. push() and pop() change the list and the layout
 * first, then emit their own signal followed by currentChanged. A popped page leaves the list
 * before it is deleted, which is how the destroyed handler tells it from a page deleted elsewhere.
 */
#include "engine/ui/page_stack.h"

#include <QAction>
#include <QStackedLayout>
#include <algorithm>

namespace engine::ui {

PageStack::PageStack(QWidget *parent)
    : QWidget(parent), _layout(new QStackedLayout(this)), _back(new QAction(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _back->setObjectName(QStringLiteral("backAction"));
    _back->setShortcuts({QKeySequence(QKeySequence::Back), QKeySequence(Qt::Key_Back)});
    // Active only while focus is in the stack or below it; push() focuses the new page, which
    // keeps the shortcut within reach.
    _back->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(_back);
    connect(_back, &QAction::triggered, this, [this]() { pop(); });
}

PageStack::~PageStack()
{
    // The pages die with the stack's children; they must not report back to a stack half gone.
    for (QWidget *page : std::as_const(_pages))
        disconnect(page, nullptr, this, nullptr);
    _pages.clear();
}

void PageStack::setRoot(QWidget *root)
{
    if (_root) {
        _layout->removeWidget(_root);
        _root->deleteLater();
    }
    _root = root;
    if (!_root)
        return;
    // Under pushed pages the new root stays covered, and currentChanged waits until they are gone.
    _layout->insertWidget(0, _root);
    if (_pages.isEmpty()) {
        _layout->setCurrentWidget(_root);
        Q_EMIT currentChanged(_root);
    }
}

void PageStack::push(QWidget *page)
{
    if (!page || page == _root || _pages.contains(page))
        return;
    _pages.append(page);
    _layout->addWidget(page);
    // A page deleted by someone else simply leaves the stack.
    connect(page, &QObject::destroyed, this, [this](QObject *gone) {
        // By the time of this signal the QWidget part is already destroyed, so the pointer serves
        // only as a value to look up.
        const qsizetype at = _pages.indexOf(static_cast<QWidget *>(gone));
        if (at < 0)
            return;
        const bool wasTop = at == _pages.size() - 1;
        _pages.removeAt(at);
        if (wasTop) {
            _layout->setCurrentWidget(currentPage());
            Q_EMIT popped();
            Q_EMIT currentChanged(currentPage());
        }
    });
    _layout->setCurrentWidget(page);
    page->setFocus();
    Q_EMIT pushed(page);
    Q_EMIT currentChanged(page);
}

bool PageStack::pop()
{
    if (_pages.isEmpty())
        return false;
    // Taken off the list first, so currentPage() below already names the page underneath.
    QWidget *page = _pages.takeLast();
    _layout->removeWidget(page);
    page->hide();
    page->deleteLater();
    QWidget *top = currentPage();
    if (top)
        _layout->setCurrentWidget(top);
    Q_EMIT popped();
    Q_EMIT currentChanged(top);
    return true;
}

void PageStack::popToRoot()
{
    // Each page is popped singly: three pushed pages give three `popped` signals, each with its
    // currentChanged.
    while (pop()) { }
}

QWidget *PageStack::currentPage() const
{
    return _pages.isEmpty() ? _root : _pages.last();
}

bool PageStack::contains(const QWidget *page) const
{
    return std::any_of(_pages.cbegin(), _pages.cend(),
                       [page](const QWidget *w) { return w == page; });
}

PageStack *PageStack::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(w))
            return stack;
    }
    return nullptr;
}

} // namespace engine::ui
