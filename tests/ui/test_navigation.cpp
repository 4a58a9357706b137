/*
 * Checks how a PageStack shows pages above a root widget and who deletes them. Pages are pushed
 * and then leave by pop(), the back action, an app bar's back button, popToRoot() or their own
 * deletion, after which depth, current page and lifetime are compared. A popped page leaves the
 * stack at once but is deleted later, so the tests call flushDeletes() before they expect its
 * QPointer to be null.
 */
#include "engine/ui/app_bar.h"
#include "engine/ui/page_stack.h"
#include "tests/support/test_environment.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace engine::ui;

namespace {
// Carries out the pending deleteLater() calls of all objects. The tests do not return to an event
// loop, so without this the popped pages would still be alive when they are checked.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pushShowsThePageAbovePopDeletesIt()
    {
        PageStack stack;
        auto *shell = new QLabel(QStringLiteral("shell"));
        stack.setRoot(shell);
        stack.resize(300, 400);
        stack.show();
        QSignalSpy pushed(&stack, &PageStack::pushed);
        QSignalSpy popped(&stack, &PageStack::popped);
        QSignalSpy changed(&stack, &PageStack::currentChanged);

        // QPointer turns null when its widget is deleted, so the test can watch pages that the
        // stack owns after push().
        QPointer<QWidget> first = new QLabel(QStringLiteral("first"));
        QPointer<QWidget> second = new QLabel(QStringLiteral("second"));
        stack.push(first);
        stack.push(second);
        QCOMPARE(stack.depth(), 2);
        QCOMPARE(stack.currentPage(), second.data());
        QVERIFY(second->isVisible());
        QVERIFY(!shell->isVisible()); // the whole shell, bar included, is under the page
        QCOMPARE(pushed.count(), 2);

        QVERIFY(stack.contains(second));
        QVERIFY(stack.pop());
        QCOMPARE(stack.currentPage(), first.data());
        QVERIFY(first->isVisible());
        // Popped but not yet deleted: no longer one of the stack's pages.
        QVERIFY(!second.isNull());
        QVERIFY(!stack.contains(second));
        QVERIFY(stack.contains(first));
        flushDeletes();
        QVERIFY(second.isNull());
        QVERIFY(stack.pop());
        flushDeletes();
        QVERIFY(first.isNull());
        QCOMPARE(stack.currentPage(), shell);
        QVERIFY(shell->isVisible());
        QCOMPARE(popped.count(), 2);
        // The last change must announce the shell, so that listeners also hear of the return to
        // the root.
        QCOMPARE(changed.last().at(0).value<QWidget *>(), shell);

        // The shell itself is never popped.
        QVERIFY(!stack.pop());
        QCOMPARE(stack.root(), shell);
    }

    void backActionAndAppBarPop()
    {
        PageStack stack;
        stack.setRoot(new QLabel(QStringLiteral("shell")));
        stack.show();
        QPointer<QWidget> page = new QWidget;
        // The bar is a child of the page and goes with it, so bar must not be used after
        // flushDeletes().
        auto *bar = new AppBar(QStringLiteral("Shield"), page);
        stack.push(page);
        // of() finds the stack from a widget nested inside a page; the bar was never handed to the
        // stack itself.
        QCOMPARE(PageStack::of(bar), &stack);
        bar->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        QCOMPARE(stack.depth(), 0);
        flushDeletes();
        QVERIFY(page.isNull());

        stack.push(new QWidget);
        stack.backAction()->trigger();
        QCOMPARE(stack.depth(), 0);
    }

    void appBarBackCanBeTakenOver()
    {
        PageStack stack;
        stack.setRoot(new QWidget);
        auto *page = new QWidget;
        auto *bar = new AppBar(QStringLiteral("Chat"), page);
        // The spy is a listener on backRequested. That is the difference from
        // backActionAndAppBarPop, where nothing is connected and the same click pops the page.
        QSignalSpy back(bar, &AppBar::backRequested);
        stack.push(page);
        bar->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        QCOMPARE(back.count(), 1);
        QCOMPARE(stack.depth(), 1); // the listener decides
    }

    void pageDeletedElsewhereLeavesTheStack()
    {
        PageStack stack;
        stack.setRoot(new QWidget);
        auto *page = new QWidget;
        stack.push(page);
        // Deleted directly, without pop(): the stack has to notice and drop its pointer at once,
        // as no events are processed before the checks.
        delete page;
        QCOMPARE(stack.depth(), 0);
        QCOMPARE(stack.currentPage(), stack.root());
    }

    void popToRootDeletesEveryPage()
    {
        PageStack stack;
        stack.setRoot(new QWidget);
        QList<QPointer<QWidget>> pages;
        for (int i = 0; i < 3; ++i) {
            pages << new QWidget;
            stack.push(pages.last());
        }
        stack.popToRoot();
        flushDeletes();
        QCOMPARE(stack.depth(), 0);
        // All three pages must be gone, not just the top one that was visible.
        for (const auto &p : pages)
            QVERIFY(p.isNull());
    }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
