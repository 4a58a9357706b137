/*
 * Checks how FlowLayout wraps fixed-size boxes into rows, through heightForWidth, setGeometry and
 * sizeHint. Most tests call the layout directly on a host that is never shown, so the numbers
 * depend on no window system; the last one shows a real window and lets a column layout drive the
 * flow.
 */
#include "engine/ui/flow_layout.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using engine::ui::FlowLayout;

namespace {

// A box with a fixed size hint, like a chip.
class Box : public QWidget
{
public:
    explicit Box(QSize hint) : _hint(hint) { }
    QSize sizeHint() const override { return _hint; }

private:
    QSize _hint;
};

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placesItemsInRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("itemWidths");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");

        // Spacing 10 both ways, items 20 px tall.
        QTest::newRow("all on one row")
            << 200 << QList<int> {50, 50, 50} << QList<QPoint> {{0, 0}, {60, 0}, {120, 0}} << 20;
        // Three boxes and two gaps need 3 * 50 + 2 * 10 = 170 px, so this is the narrowest width
        // that keeps one row; the next case takes one pixel away.
        QTest::newRow("exact fit stays on the row")
            << 170 << QList<int> {50, 50, 50} << QList<QPoint> {{0, 0}, {60, 0}, {120, 0}} << 20;
        QTest::newRow("one pixel short wraps the last")
            << 169 << QList<int> {50, 50, 50} << QList<QPoint> {{0, 0}, {60, 0}, {0, 30}} << 50;
        QTest::newRow("one per row")
            << 60 << QList<int> {50, 50, 50} << QList<QPoint> {{0, 0}, {0, 30}, {0, 60}} << 80;
        // The middle box is wider than the layout and still gets a place. Three rows of 20 px and
        // two gaps of 10 px make 80.
        QTest::newRow("too wide gets its own row")
            << 100 << QList<int> {30, 150, 30} << QList<QPoint> {{0, 0}, {0, 30}, {0, 60}} << 80;
        QTest::newRow("empty") << 100 << QList<int> {} << QList<QPoint> {} << 0;
    }

    void placesItemsInRows()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, itemWidths);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);

        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 10);
        QList<Box *> boxes;
        for (int w : itemWidths) {
            boxes.append(new Box({w, 20}));
            flow->addWidget(boxes.last());
        }
        // Asked before any geometry is set, so the height has to follow from the width alone.
        QCOMPARE(flow->heightForWidth(width), height);
        flow->setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < boxes.size(); ++i) {
            QCOMPARE(boxes[i]->geometry().topLeft(), positions[i]);
            // Matters for the 150 px box in the 100 px layout, which has to be narrowed to fit.
            QVERIFY(boxes[i]->width() <= width);
        }
    }

    void hiddenItemsTakeNoPlace()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 10);
        auto *a = new Box({50, 20});
        auto *hidden = new Box({50, 20});
        auto *b = new Box({50, 20});
        flow->addWidget(a);
        flow->addWidget(hidden);
        flow->addWidget(b);
        // The host is never shown, yet the other two boxes count: what drops a box is being hidden
        // explicitly, not being off screen.
        hidden->hide();
        flow->setGeometry(QRect(0, 0, 200, 20));
        // 50 + 10 gives 60; a counted hidden box would push this one to 120. The size hint
        // likewise holds two boxes and one gap, 110.
        QCOMPARE(b->geometry().topLeft(), QPoint(60, 0));
        QCOMPARE(flow->sizeHint(), QSize(110, 20));
    }

    void marginsAreKept()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 10);
        flow->setContentsMargins(4, 6, 4, 8);
        auto *box = new Box({50, 20});
        flow->addWidget(box);
        QCOMPARE(flow->heightForWidth(100), 6 + 20 + 8);
        flow->setGeometry(QRect(0, 0, 100, 34));
        QCOMPARE(box->geometry().topLeft(), QPoint(4, 6));
    }

    // In a column, a narrower window gives the chips more rows and the column more height.
    void parentHeightFollowsTheWidth()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 10, 10);
        for (int i = 0; i < 4; ++i)
            flow->addWidget(new Box({50, 20}));
        column->addWidget(chips);
        // The stretch takes the spare height, so the chips' widget keeps the height its layout
        // asks for.
        column->addStretch();

        window.resize(400, 300);
        window.show();
        // Four chips need 4 * 50 + 3 * 10 = 230 px and fit in 400. At 130 only two fit in a row
        // (110 px), which makes 20 + 10 + 20 = 50. The layouts settle through posted events, hence
        // the retrying compare.
        QTRY_COMPARE(chips->height(), 20);
        window.resize(130, 300);
        QTRY_COMPARE(chips->height(), 50);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "test_flow_layout.moc"
