/*
 * Exercises what is laid over a window or swapped inside it: queued snack bars, input-blocking
 * covers, modal dialogs and sheets, and cross-fades. Most tests first create a TestEnvironment,
 * whose factor makes app time run faster, then show a host widget, act on it and wait for a signal
 * or a deletion. Window supplies a host filled by one button, so a click that gets through an
 * overlay is counted. Signals are often checked right after the action, while removal of the
 * overlay is waited for, because it follows an animation.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "engine/time.h"
#include "engine/ui/card.h"
#include "engine/ui/confirm_dialog.h"
#include "engine/ui/cover.h"
#include "engine/ui/cross_fade.h"
#include "engine/ui/modal.h"
#include "engine/ui/palette.h"
#include "engine/ui/snack_bar.h"
#include "tests/support/test_environment.h"

using namespace engine;
using namespace engine::ui;
using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {
// A window with one big button that records its clicks.
struct Window
{
    // Owns the button through the parent link, so button is valid only as long as this object.
    QWidget window;
    QPushButton *button;
    Window()
    {
        window.resize(400, 600);
        auto *layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Beneath"), &window);
        button->setObjectName(QStringLiteral("beneath"));
        // Lets the button fill the layout, so that centre() lies on it and any click not stopped
        // by an overlay reaches it.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
        // clickAt() needs the native window, so the constructor waits until it is on screen. It
        // has no way to return a failure, hence the qFatal() on a timeout.
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
    }
    // A click that goes through the window system, so it lands on whatever is on top.
    void clickAt(QPoint p) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, p); }
    QPoint centre() const { return window.rect().center(); }
};
} // namespace

class TestOverlays : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void snackBarsShowOneAfterAnotherInOrder()
    {
        testsupport::TestEnvironment env(100);
        QWidget host;
        host.resize(400, 600);
        host.show();
        SnackBarQueue queue(&host);
        // The spies are set up before the first show(), which displays its message at once and
        // would otherwise go uncounted.
        QSignalSpy shown(&queue, &SnackBarQueue::shown);
        QSignalSpy dismissed(&queue, &SnackBarQueue::dismissed);
        queue.show(QStringLiteral("first"));
        queue.show(QStringLiteral("second"));
        queue.show(QStringLiteral("third"));
        QCOMPARE(queue.currentMessage(), QStringLiteral("first"));
        // The message on display is no longer part of the queue; only those still waiting are
        // listed.
        QCOMPARE(queue.queuedMessages(), (QStringList {"second", "third"}));
        // Waiting messages have no widget yet: a bar exists only for the one being shown.
        QCOMPARE(host.findChildren<SnackBar *>().size(), 1);
        QCOMPARE(queue.currentBar()->objectName(), QStringLiteral("snackBar"));
        QVERIFY(waitUntil([&] { return dismissed.count() == 3; }));
        QStringList order;
        for (const auto &args : shown)
            order << args.at(0).toString();
        QCOMPARE(order, (QStringList {"first", "second", "third"}));
        QVERIFY(!queue.isShowing());
        QVERIFY(queue.queuedMessages().isEmpty());
    }

    void durationIsFourSecondsOfAppTimeUnlessGiven_data()
    {
        QTest::addColumn<int>("givenMs");
        QTest::addColumn<int>("expectedMs");
        // A zero means that no duration is passed at all, so this row tests the default of 4000
        // ms.
        QTest::newRow("default") << 0 << 4000;
        QTest::newRow("given") << 1000 << 1000;
    }
    void durationIsFourSecondsOfAppTimeUnlessGiven()
    {
        QFETCH(int, givenMs);
        QFETCH(int, expectedMs);
        testsupport::TestEnvironment env(20); // 4 s take 0.2 s
        QWidget host;
        host.resize(400, 600);
        host.show();
        SnackBarQueue queue(&host);
        QSignalSpy dismissed(&queue, &SnackBarQueue::dismissed);
        // Measures app time, not real time, which is why it can be compared with 4000 although
        // only 0.2 s pass. It starts before show(), so the whole stay is inside the measured span.
        time::Stopwatch watch;
        if (givenMs)
            queue.show(QStringLiteral("m"), std::nullopt, time::Millis(givenMs));
        else
            queue.show(QStringLiteral("m"));
        QVERIFY(waitUntil([&] { return dismissed.count() == 1; }));
        const qint64 elapsed = watch.elapsed().count();
        // The message stays its whole duration; the fade out and timer slack add a little.
        QVERIFY2(elapsed >= expectedMs && elapsed < expectedMs + 900,
                 qPrintable(QString::number(elapsed)));
    }

    void colourDefaultsToTheCardAndCanBeGiven()
    {
        testsupport::TestEnvironment env(100);
        QWidget host;
        host.resize(400, 600);
        host.show();
        SnackBarQueue queue(&host);
        queue.show(QStringLiteral("<b>not bold</b>"));
        queue.show(QStringLiteral("failed"), palette::kRed);
        QCOMPARE(queue.currentColor(), palette::kCard);
        // Plain text: the markup is the message.
        QCOMPARE(queue.currentBar()->text(), QStringLiteral("<b>not bold</b>"));
        // Ends the first message early; the queue then moves on to the red one by itself, which
        // the next line waits for.
        queue.dismissCurrent();
        QVERIFY(waitUntil([&] { return queue.currentMessage() == QStringLiteral("failed"); }));
        QCOMPARE(queue.currentColor(), palette::kRed);
        // While the bar is still fading in, its pixels may be blended, so the colour is sampled
        // only at full opacity.
        QVERIFY(waitUntil([&] { return queue.currentBar()->opacity() == 1.0; }));
        const QImage img = queue.currentBar()->grab().toImage();
        // The sample is 4 pixels in from the right edge at half height, away from the corners and
        // from the short text.
        QCOMPARE(img.pixelColor(img.width() - 4, img.height() / 2), palette::kRed);
    }

    void barFloatsAboveTheBottomBarAndLetsTapsThrough()
    {
        testsupport::TestEnvironment env(100);
        Window w;
        auto *bottomBar = new QWidget(&w.window);
        // Covers y from 540 to 599, the bottom 60 pixels of the 600-pixel window. A bar above it
        // must therefore end before 540.
        bottomBar->setGeometry(0, 540, 400, 60);
        bottomBar->show();
        SnackBarQueue queue(&w.window);
        queue.setBottomAnchor(bottomBar);
        queue.show(QStringLiteral("Conectado a Brasil"));
        const QRect bar = queue.currentBar()->geometry();
        QVERIFY(bar.bottom() < 540);
        // The last pixel column of the 400-pixel window is 399, so these limits demand a gap on
        // both sides.
        QVERIFY(bar.left() > 0 && bar.right() < 399);
        bottomBar->hide();
        // With its anchor hidden the bar drops into the freed space. There is no wait here, so the
        // move has to happen during hide().
        QVERIFY(queue.currentBar()->geometry().bottom() > 540);

        QSignalSpy clicked(w.button, &QPushButton::clicked);
        // The click goes through the window system at the bar's own centre, and the button beneath
        // must still get it.
        w.clickAt(queue.currentBar()->geometry().center());
        QCOMPARE(clicked.count(), 1);
    }

    void queueOfAWindowIsShared()
    {
        QWidget window;
        auto *child = new QWidget(&window);
        auto *inner = new QWidget(child);
        QCOMPARE(SnackBarQueue::of(inner), SnackBarQueue::of(child));
        // The queue is a child of the top-level window, so it is shared by all widgets in it and
        // is deleted together with it.
        QCOMPARE(SnackBarQueue::of(inner)->parent(), &window);
    }

    void coverSwallowsPointerAndKeys()
    {
        Window w;
        QSignalSpy clicked(w.button, &QPushButton::clicked);
        // Shows first that the click does reach the button; without this, the later count of 1
        // could not prove that the cover stopped anything.
        w.clickAt(w.centre());
        QCOMPARE(clicked.count(), 1); // reachable without a cover

        // Gives the button focus so that Space would press it if the cover left the focus where it
        // was.
        w.button->setFocus();
        auto *cover = new Cover(&w.window, QColor(0, 0, 0, 100));
        QSignalSpy tapped(cover, &Cover::tapped);
        cover->show();
        QCOMPARE(cover->geometry(), w.window.rect());
        w.clickAt(w.centre());
        // A double click arrives as an event of its own kind, so it is tried besides the plain
        // click. Tab between the two Spaces checks that focus cannot be moved back to the button
        // beneath.
        QTest::mouseDClick(w.window.windowHandle(), Qt::LeftButton, {}, w.centre());
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Space);
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Tab);
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
        // How many taps a click followed by a double click makes is left open; at least one must
        // be reported.
        QVERIFY(tapped.count() >= 1);
        QVERIFY(!w.button->hasFocus());

        // It follows the size of what it covers.
        w.window.resize(500, 700);
        QCOMPARE(cover->geometry(), w.window.rect());

        // Deleting the cover is enough to make the button reachable again, which raises the count
        // from 1 to 2.
        delete cover;
        w.clickAt(w.centre());
        QCOMPARE(clicked.count(), 2);
    }

    void dialogClosesOnScrimTapAndDeletesItself()
    {
        testsupport::TestEnvironment env(100);
        Window w;
        QPointer<QLabel> content = new QLabel(QStringLiteral("Remove this eSIM?"));
        // The dialog is opened from the button but becomes a child of the button's window, so that
        // it can cover all of it. It takes over the content, which is deleted with it.
        QPointer<Modal> modal = Modal::showDialog(w.button, content);
        QSignalSpy closed(modal.data(), &Modal::closed);
        QCOMPARE(modal->parentWidget(), &w.window);
        QVERIFY(modal->panel()->geometry().contains(w.centre()));
        // A tap on the panel is not a scrim tap.
        w.clickAt(modal->panel()->geometry().center());
        QCOMPARE(closed.count(), 0);
        // This point is near the window's corner, outside the centred panel, so it hits the scrim.
        w.clickAt({5, 5});
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toInt(), int(Modal::Rejected));
        // closed is emitted during the tap, but the modal stays alive a little longer, so its
        // deletion has to be waited for.
        QVERIFY(waitUntil([&] { return modal.isNull(); }));
        QVERIFY(content.isNull());
    }

    void undismissibleDialogStays()
    {
        testsupport::TestEnvironment env(100);
        Window w;
        QPointer<Modal> modal = Modal::showDialog(w.button, new QLabel(QStringLiteral("Busy")));
        modal->setDismissible(false);
        QSignalSpy closed(modal.data(), &Modal::closed);
        w.clickAt({5, 5});
        QTest::keyClick(w.window.windowHandle(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 0);
        // setDismissible(false) stops only the user's ways out, the scrim and Escape; close() from
        // code still works. The modal is still alive for the second call, which must not emit
        // closed again.
        modal->close(Modal::Accepted);
        modal->close(Modal::Rejected); // once only
        QCOMPARE(closed.count(), 1);
        QVERIFY(waitUntil([&] { return modal.isNull(); }));
    }

    void confirmDialogReportsTheChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirm") << QStringLiteral("confirmButton") << true;
        QTest::newRow("cancel") << QStringLiteral("cancelButton") << false;
        // The empty name stands for no button: the test then sends Escape, which must count as a
        // refusal.
        QTest::newRow("escape") << QString() << false;
    }
    void confirmDialogReportsTheChoice()
    {
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        testsupport::TestEnvironment env(100);
        Window w;
        QList<bool> answers;
        ConfirmOptions options;
        options.title = QStringLiteral("Disconnect?");
        options.message = QStringLiteral("<i>plain</i>");
        QPointer<Modal> modal =
            showConfirmDialog(w.button, options, [&](bool ok) { answers << ok; });
        auto *message = modal->findChild<QLabel *>(QStringLiteral("dialogMessage"));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        if (button.isEmpty())
            QTest::keyClick(w.window.windowHandle(), Qt::Key_Escape);
        else
            modal->findChild<QPushButton *>(button)->click();
        // The answer arrives during the click or key press, before the dialog is gone.
        QCOMPARE(answers, QList<bool> {confirmed});
        QVERIFY(waitUntil([&] { return modal.isNull(); }));
        // Checked again after the deletion, so that tearing the dialog down cannot report a second
        // answer.
        QCOMPARE(answers.size(), 1);
    }

    void bottomSheetRisesFromTheBottomEdge()
    {
        testsupport::TestEnvironment env(100);
        Window w;
        auto *content = new QLabel(QStringLiteral("Choose a model"));
        content->setMinimumHeight(120);
        QPointer<Modal> sheet = Modal::showBottomSheet(w.button, content);
        QCOMPARE(sheet->kind(), Modal::Kind::BottomSheet);
        // The sheet moves into place over time, so its end position is waited for. In the
        // 600-pixel window its top must be above 480 to fit the 120-pixel content, and its bottom
        // must reach the last row, 599.
        QVERIFY(waitUntil([&] {
            const QRect r = sheet->panel()->geometry();
            return r.top() < 600 - 120 && r.bottom() >= 599;
        }));
        const QRect panel = sheet->panel()->geometry();
        QCOMPARE(panel.width(), 400);
        // of() finds the modal from the content inside it, so the content can close its own sheet
        // without being given a pointer to it.
        QCOMPARE(Modal::of(content), sheet.data());
        Modal::of(content)->close();
        QVERIFY(waitUntil([&] { return sheet.isNull(); }));
    }

    void crossFadeEndsOnTheNewChild()
    {
        testsupport::TestEnvironment env(10); // 200 ms take 20 ms
        CrossFade fade;
        fade.resize(200, 100);
        QPointer<QWidget> first = new QLabel(QStringLiteral("A"));
        fade.setWidget(first);
        fade.show();
        // The widget has to be on screen first, because a hidden CrossFade swaps without
        // animating, as crossFadeWhileHiddenSwapsAtOnce shows.
        QVERIFY(QTest::qWaitForWindowExposed(&fade));
        QSignalSpy finished(&fade, &CrossFade::finished);
        auto *second = new QLabel(QStringLiteral("B"));
        fade.setWidget(second);
        QVERIFY(fade.isAnimating());
        // widget() names the new child as soon as the fade begins, not when it ends.
        QCOMPARE(fade.widget(), second);
        QVERIFY(finished.wait(2000));
        QVERIFY(!fade.isAnimating());
        // The old child is removed through a deferred delete, so pending deletions are carried out
        // before its QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(second->isVisible());
        QCOMPARE(second->geometry(), fade.rect());
        // Nothing of the old content remains painted over the new one.
        const QList<QWidget *> shown = [&] {
            QList<QWidget *> list;
            for (auto *c : fade.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (c->isVisible())
                    list << c;
            return list;
        }();
        // Only the new child may be visible among the direct children; any helper widget left over
        // from the fade would show up in this list.
        QCOMPARE(shown, QList<QWidget *> {second});
    }

    void crossFadeWhileHiddenSwapsAtOnce()
    {
        CrossFade fade;
        fade.setWidget(new QLabel(QStringLiteral("A")));
        // Created after the first setWidget(), so the one signal it counts belongs to the swap to
        // "B". That signal comes during the call, as the test does not wait.
        QSignalSpy finished(&fade, &CrossFade::finished);
        fade.setWidget(new QLabel(QStringLiteral("B")));
        QVERIFY(!fade.isAnimating());
        QCOMPARE(finished.count(), 1);
    }
};

QTEST_MAIN(TestOverlays)
#include "test_overlays.moc"
