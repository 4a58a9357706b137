/*
 * Drives an Inspector over its local socket the way an outside tool would and checks what happens
 * in a real window. For each test init() builds a Screen, starts an Inspector on its window and
 * connects the shared client; cleanup() takes the first two down again. Tests send JSON requests
 * through call(), or raw lines through sendLine() when the request itself is to be wrong, then
 * compare the answer with signals and widget state. The last ones cover the connection itself:
 * line length, number of clients and the socket file.
 */
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "engine/inspector/inspector.h"
#include "engine/inspector/inspector_client.h"
#include "engine/ui/card.h"
#include "engine/ui/cover.h"
#include "engine/ui/modal.h"
#include "engine/ui/snack_bar.h"
#include "engine/ui/switch.h"
#include "tests/support/test_environment.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace engine;
using json = nlohmann::ordered_json;
using inspector::Inspector;
using inspector::InspectorClient;

namespace {

// Records the pointer events it gets, for tap and drag.
class Pad : public QWidget
{
public:
    // In order of arrival, with positions in the pad's own coordinates.
    QList<QPair<QEvent::Type, QPoint>> events;

protected:
    // The base handlers are not called, because they would ignore the event and pass it on to the
    // parent. Mouse tracking stays off, so moves arrive only while a button is held.
    void mousePressEvent(QMouseEvent *e) override { record(e); }
    void mouseMoveEvent(QMouseEvent *e) override { record(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { record(e); }

private:
    void record(QMouseEvent *e) { events.append({e->type(), e->position().toPoint()}); }
};

// The window under test. The layouts make each widget a child of the window, which deletes them,
// so the raw pointers are valid for as long as the Screen. The order in which rows are added is
// the order the texts test expects.
struct Screen
{
    QWidget window;
    QLineEdit *email;
    QPushButton *check;
    QPushButton *disabled;
    ui::Card *card;
    ui::Switch *killSwitch;
    Pad *pad;

    Screen()
    {
        window.resize(400, 700);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(new QLabel(QStringLiteral("Title")));
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Left")));
        row->addWidget(new QLabel(QStringLiteral("<b>Right</b>"))); // rich text, shown plain
        column->addLayout(row);
        email = new QLineEdit;
        email->setObjectName(QStringLiteral("emailField"));
        email->setPlaceholderText(QStringLiteral("E-mail"));
        column->addWidget(email);
        // The ampersand marks a shortcut key; requests and answers use the plain "Check".
        check = new QPushButton(QStringLiteral("&Check"));
        check->setObjectName(QStringLiteral("checkButton"));
        column->addWidget(check);
        disabled = new QPushButton(QStringLiteral("Buy"));
        disabled->setEnabled(false);
        column->addWidget(disabled);
        card = new ui::Card;
        card->setObjectName(QStringLiteral("shieldCard"));
        card->setClickable(true);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->addWidget(new QLabel(QStringLiteral("Open Shield")));
        column->addWidget(card);
        killSwitch = new ui::Switch;
        killSwitch->setObjectName(QStringLiteral("killSwitch"));
        column->addWidget(killSwitch);
        pad = new Pad;
        pad->setObjectName(QStringLiteral("globe"));
        // Leaves room for the tap at (10, 20) and for a drag that ends 50 px right of the centre
        // and 20 px above it.
        pad->setMinimumHeight(200);
        column->addWidget(pad);
        auto *hidden = new QLabel(QStringLiteral("Hidden"));
        column->addWidget(hidden);
        // Hidden explicitly before the window is shown, since show() would otherwise bring this
        // label up with the other children.
        hidden->hide();
        window.show();
        // Clicks and screenshots need a window that is really on screen. QVERIFY would only return
        // from this constructor and let the test go on, so a failure aborts.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
    }
};

// Keeps the order of the answer. A missing "texts" key makes at() throw, which fails the test.
QStringList textsOf(const json &answer)
{
    QStringList texts;
    for (const auto &t : answer.at("texts"))
        texts << QString::fromStdString(t.get<std::string>());
    return texts;
}

// Gives the first match, or a JSON null when there is none; callers must check for null before
// using at() on the result.
json widgetNamed(const json &answer, const std::string &name)
{
    for (const auto &w : answer.at("widgets"))
        if (w.at("name") == name)
            return w;
    return nullptr;
}

} // namespace

class TestInspector : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _dir;
    std::unique_ptr<Screen> _screen;
    std::unique_ptr<Inspector> _inspector;
    // One client serves all the tests; init() connects it again to each new inspector.
    InspectorClient _client;

    QString socketPath() const { return _dir.filePath(QStringLiteral("inspector.sock")); }
    // Aborts when no answer comes, as there would be nothing to return. An answer with "ok" false
    // is returned like any other, so callers check that themselves.
    json call(const json &request)
    {
        const auto answer = _client.send(request);
        if (!answer)
            qFatal("no answer from the inspector");
        return *answer;
    }

private Q_SLOTS:
    void init()
    {
        _screen = std::make_unique<Screen>();
        // The inspector holds on to the window it is given, so the screen is made first here and
        // destroyed last in cleanup().
        _inspector = std::make_unique<Inspector>(&_screen->window);
        QString error;
        QVERIFY2(_inspector->start(socketPath(), &error), qPrintable(error));
        QVERIFY(_client.connectTo(socketPath()));
    }
    void cleanup()
    {
        _inspector.reset();
        _screen.reset();
    }

    void socketIsForTheUserOnly()
    {
        struct stat st = {};
        // lstat looks at the path itself and would not follow a symbolic link to a socket
        // elsewhere.
        QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        // 077 covers the group and other permission bits, so a mode such as 0600 leaves 0 while
        // 0660 would leave 060.
        QCOMPARE(st.st_mode & 077, 0u);
        _inspector->stop();
        QVERIFY(!QFile::exists(socketPath()));
    }

    void textsRunTopToBottomAndIncludeOverlays()
    {
        testsupport::TestEnvironment env(100);
        ui::SnackBarQueue::of(&_screen->window)->show(QStringLiteral("Saved"));
        const json answer = call({{"cmd", "texts"}});
        QCOMPARE(answer.at("ok").get<bool>(), true);
        // The bold tags and the ampersand are gone, two labels in one row run left to right, and
        // neither the hidden label nor the field's placeholder appears.
        QCOMPARE(textsOf(answer),
                 (QStringList {"Title", "Left", "Right", "Check", "Buy", "Open Shield", "Saved"}));

        ui::Modal::showDialog(&_screen->window, new QLabel(QStringLiteral("Remove?")));
        QVERIFY(textsOf(call({{"cmd", "texts"}})).contains(QStringLiteral("Remove?")));
    }

    void clickByTextAndByName()
    {
        QSignalSpy checked(_screen->check, &QPushButton::clicked);
        QSignalSpy opened(_screen->card, &ui::Card::clicked);
        QCOMPARE(call({{"cmd", "click"}, {"text", "Check"}}).at("ok").get<bool>(), true);
        QCOMPARE(checked.count(), 1);
        // A label inside a clickable card: the press reaches the card.
        QCOMPARE(call({{"cmd", "click"}, {"text", "Open Shield"}}).at("ok").get<bool>(), true);
        QCOMPARE(opened.count(), 1);
        // The switch has no text in this screen, so its object name is the way to reach it.
        QCOMPARE(call({{"cmd", "click"}, {"name", "killSwitch"}}).at("ok").get<bool>(), true);
        QVERIFY(_screen->killSwitch->isChecked());
        QCOMPARE(call({{"cmd", "click"}, {"name", "shieldCard"}}).at("ok").get<bool>(), true);
        // The spy keeps counting: one click came through the label, the second from the card's own
        // name.
        QCOMPARE(opened.count(), 2);
    }

    void clickRefusesWhatAUserCannotPress_data()
    {
        // Requests are raw JSON, so a row can leave out a key or give it the wrong type. The error
        // column is a fragment that the message has to contain.
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << R"({"cmd":"click","text":"Nothing"})"
                                 << "no visible control";
        // A hidden control gets the same error as one that does not exist.
        QTest::newRow("hidden") << R"({"cmd":"click","text":"Hidden"})"
                                << "no visible control";
        QTest::newRow("disabled") << R"({"cmd":"click","text":"Buy"})"
                                  << "disabled";
        QTest::newRow("no target") << R"({"cmd":"click"})"
                                   << "'text' or 'name'";
        QTest::newRow("wrong type") << R"({"cmd":"click","name":7})"
                                    << "'text' or 'name'";
    }
    void clickRefusesWhatAUserCannotPress()
    {
        QFETCH(QString, request);
        QFETCH(QString, error);
        QSignalSpy bought(_screen->disabled, &QPushButton::clicked);
        const auto answer = _client.sendLine(request.toUtf8());
        QVERIFY(answer);
        QCOMPARE(answer->at("ok").get<bool>(), false);
        const QString message = QString::fromStdString(answer->at("error").get<std::string>());
        QVERIFY2(message.contains(error), qPrintable(message));
        // Being refused is not enough: the disabled button must not have fired either.
        QCOMPARE(bought.count(), 0);
    }

    void coveredControlsCannotBeClicked()
    {
        QSignalSpy checked(_screen->check, &QPushButton::clicked);
        auto *cover = new ui::Cover(&_screen->window, QColor(0, 0, 0, 120));
        auto *retry = new QPushButton(QStringLiteral("Try Reconnecting"), cover);
        // The cover is given no layout here, so the button needs its place set by hand.
        retry->setGeometry(10, 10, 200, 40);
        // A child made after its parent is on screen stays hidden until it is shown. The button
        // was added before this call and appears together with the cover.
        cover->show();
        QSignalSpy retried(retry, &QPushButton::clicked);
        const json answer = call({{"cmd", "click"}, {"text", "Check"}});
        QCOMPARE(answer.at("ok").get<bool>(), false);
        QVERIFY(answer.at("error").get<std::string>().find("covered") != std::string::npos);
        QCOMPARE(checked.count(), 0);
        // A control on the cover itself stays clickable while those beneath it are refused.
        QCOMPARE(call({{"cmd", "click"}, {"text", "Try Reconnecting"}}).at("ok").get<bool>(), true);
        QCOMPARE(retried.count(), 1);
    }

    void typeThenSubmitActLikeAUser()
    {
        // QLineEdit emits textEdited for a user's edits but not for setText(), so the setText()
        // below is not counted and a count of 1 shows that typing went the user's way.
        QSignalSpy edited(_screen->email, &QLineEdit::textEdited);
        QSignalSpy returned(_screen->email, &QLineEdit::returnPressed);
        _screen->email->setText(QStringLiteral("old"));
        QCOMPARE(call({{"cmd", "type"}, {"name", "emailField"}, {"text", "ana@example.com"}})
                     .at("ok")
                     .get<bool>(),
                 true);
        QCOMPARE(_screen->email->text(), QStringLiteral("ana@example.com"));
        QCOMPARE(edited.count(), 1);
        // The edit arrives as one signal carrying the whole text, not one for each character.
        QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("ana@example.com"));
        QCOMPARE(call({{"cmd", "submit"}, {"name", "emailField"}}).at("ok").get<bool>(), true);
        QCOMPARE(returned.count(), 1);
        // Clearing is an edit too.
        QCOMPARE(call({{"cmd", "type"}, {"name", "emailField"}, {"text", ""}}).at("ok").get<bool>(),
                 true);
        QVERIFY(_screen->email->text().isEmpty());
        QCOMPARE(edited.count(), 2);

        // A button is no text field, and a read-only field takes no typing from a user either, so
        // both requests are refused.
        QCOMPARE(
            call({{"cmd", "type"}, {"name", "checkButton"}, {"text", "x"}}).at("ok").get<bool>(),
            false);
        _screen->email->setReadOnly(true);
        QCOMPARE(
            call({{"cmd", "type"}, {"name", "emailField"}, {"text", "x"}}).at("ok").get<bool>(),
            false);
    }

    void widgetsDescribeState()
    {
        _screen->killSwitch->setChecked(true);
        const json answer = call({{"cmd", "widgets"}});
        QCOMPARE(answer.at("ok").get<bool>(), true);
        const json sw = widgetNamed(answer, "killSwitch");
        QVERIFY(!sw.is_null());
        // The class is reported with its namespaces.
        QCOMPARE(sw.at("class").get<std::string>(), "engine::ui::Switch");
        QCOMPARE(sw.at("checkable").get<bool>(), true);
        QCOMPARE(sw.at("checked").get<bool>(), true);
        QCOMPARE(sw.at("enabled").get<bool>(), true);
        // The switch is a direct child of the window, so its geometry is already in window
        // coordinates.
        const QRect g = _screen->killSwitch->geometry();
        QVERIFY(sw.at("geometry") == json::array({g.x(), g.y(), g.width(), g.height()}));
        const json check = widgetNamed(answer, "checkButton");
        QCOMPARE(check.at("text").get<std::string>(), "Check");
        // A plain push button cannot be checked, but the key is still there and false.
        QCOMPARE(check.at("checked").get<bool>(), false);
        // at() throws on a missing key, so this also requires each listed widget to have a "text".
        for (const auto &w : answer.at("widgets"))
            QVERIFY(w.at("text") != "Hidden");
    }

    void tapAndDragInTheWidgetsCoordinates()
    {
        QCOMPARE(
            call({{"cmd", "tap"}, {"name", "globe"}, {"x", 10}, {"y", 20}}).at("ok").get<bool>(),
            true);
        // A tap is exactly a press and a release, with no move between them.
        QCOMPARE(_screen->pad->events.size(), 2);
        QCOMPARE(_screen->pad->events.at(0), qMakePair(QEvent::MouseButtonPress, QPoint(10, 20)));
        QCOMPARE(_screen->pad->events.at(1), qMakePair(QEvent::MouseButtonRelease, QPoint(10, 20)));

        // Drops the tap's events so that first() and last() below belong to the drag.
        _screen->pad->events.clear();
        QCOMPARE(call({{"cmd", "drag"}, {"name", "globe"}, {"dx", 50}, {"dy", -20}})
                     .at("ok")
                     .get<bool>(),
                 true);
        const auto &events = _screen->pad->events;
        const QPoint centre = _screen->pad->rect().center();
        // More than three events means a press, at least two moves and a release, so the pointer
        // travels in steps instead of jumping.
        QVERIFY(events.size() > 3);
        // The request names no starting point, and the drag then begins at the widget's centre.
        QCOMPARE(events.first(), qMakePair(QEvent::MouseButtonPress, centre));
        QCOMPARE(events.last(), qMakePair(QEvent::MouseButtonRelease, centre + QPoint(50, -20)));
        for (int i = 1; i < events.size() - 1; ++i)
            QCOMPARE(events.at(i).first, QEvent::MouseMove);

        // 5000 is far outside a window 400 px wide; the tap is refused and not moved to the edge.
        QCOMPARE(
            call({{"cmd", "tap"}, {"name", "globe"}, {"x", 5000}, {"y", 1}}).at("ok").get<bool>(),
            false);
        // A word in place of a number is an error, not a distance of zero.
        QCOMPARE(call({{"cmd", "drag"}, {"name", "globe"}, {"dx", "far"}, {"dy", 1}})
                     .at("ok")
                     .get<bool>(),
                 false);
    }

    void screenshotWritesAPng()
    {
        const QString path = _dir.filePath(QStringLiteral("shot.png"));
        const json answer = call({{"cmd", "screenshot"}, {"path", path.toStdString()}});
        QCOMPARE(answer.at("ok").get<bool>(), true);
        QImage image;
        QVERIFY(image.load(path, "PNG"));
        // The window's size is in logical pixels, and the picture has to have exactly as many.
        QCOMPARE(image.size(), _screen->window.size());
        // The folder "none" does not exist, so saving fails and the answer has to say so.
        const json bad =
            call({{"cmd", "screenshot"}, {"path", _dir.filePath("none/shot.png").toStdString()}});
        QCOMPARE(bad.at("ok").get<bool>(), false);
    }

    void badRequestsGetErrorAnswers_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("malformed") << QByteArray("{\"cmd\": ");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("no cmd") << QByteArray("{\"name\":\"x\"}");
        QTest::newRow("unknown") << QByteArray("{\"cmd\":\"explode\"}");
        QTest::newRow("cmd not a string") << QByteArray("{\"cmd\":3}");
        // The byte 0xff occurs nowhere in valid UTF-8. The hex escape ends there because a
        // backslash follows it.
        QTest::newRow("invalid utf-8") << QByteArray("{\"cmd\":\"\xff\"}");
    }
    void badRequestsGetErrorAnswers()
    {
        QFETCH(QByteArray, line);
        const auto answer = _client.sendLine(line);
        QVERIFY(answer);
        QCOMPARE(answer->at("ok").get<bool>(), false);
        QVERIFY(answer->at("error").is_string());
        // The connection goes on.
        QCOMPARE(call({{"cmd", "texts"}}).at("ok").get<bool>(), true);
    }

    void overlongLineIsRefused()
    {
        // Ten bytes over the limit. Unlike a malformed request, this ends the connection after the
        // error answer.
        const auto answer = _client.sendLine(QByteArray(Inspector::kMaxLineBytes + 10, 'x'));
        QVERIFY(answer);
        QCOMPARE(answer->at("ok").get<bool>(), false);
        // The hang-up is noticed only while events are handled, so it has to be waited for.
        QVERIFY(testsupport::waitUntil([&] { return !_client.isConnected(); }));
    }

    // Each client may hold a line's buffer: only a few are served at once, and a place that
    // frees up is given to the next one.
    void clientsBeyondTheLimitAreTurnedAway()
    {
        std::vector<std::unique_ptr<InspectorClient>> others;
        // Starts at 1 because _client already holds a place: with a limit of 4, three more clients
        // would fill it.
        for (int i = 1; i < Inspector::kMaxClients; ++i) {
            others.push_back(std::make_unique<InspectorClient>());
            QVERIFY(others.back()->connectTo(socketPath()));
            // A connection can succeed while still queued in the kernel; an answered request shows
            // that the inspector has taken this client in.
            QVERIFY(others.back()->command({{"cmd", "texts"}}));
        }
        InspectorClient extra;
        // Connecting works even beyond the limit; the refusal comes as an error answer, after
        // which the connection is closed.
        QVERIFY(extra.connectTo(socketPath()));
        const auto refused = extra.send({{"cmd", "texts"}});
        QVERIFY(refused);
        QCOMPARE(refused->at("error").get<std::string>(), std::string("too many connections"));
        QVERIFY(testsupport::waitUntil([&] { return !extra.isConnected(); }));
        // The clients already being served are not affected.
        QVERIFY(call({{"cmd", "texts"}}).at("ok").get<bool>());

        others.pop_back(); // hangs up
        // The inspector may learn of the hang-up a little later, so this tries again. Each try
        // uses a new client that is gone by the next one, so refused tries do not pile up.
        QVERIFY(testsupport::waitUntil([&] {
            InspectorClient next;
            return next.connectTo(socketPath()) && next.command({{"cmd", "texts"}});
        }));
    }

    void staleSocketIsReplacedOtherFilesAreNot()
    {
        // Frees the path, since bind() below fails if a file is already there.
        _inspector->stop();
        // A socket file left behind by a crashed run.
        const QByteArray path = QFile::encodeName(socketPath());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path));
        // bind() creates the socket file and close() does not remove it, which leaves a socket
        // that nobody listens on.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        ::close(fd);
        QVERIFY(QFile::exists(socketPath()));
        QString error;
        QVERIFY2(_inspector->start(socketPath(), &error), qPrintable(error));
        // Opens a connection of its own, because the one _client had belonged to the server that
        // was stopped above.
        QVERIFY(InspectorClient::ask(socketPath(), {{"cmd", "texts"}}).has_value());

        Inspector other(&_screen->window);
        const QString plain = _dir.filePath(QStringLiteral("notes.txt"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        // An ordinary file in the socket's place must make start() fail and must survive it.
        QVERIFY(!other.start(plain, &error));
        QVERIFY(error.contains(QStringLiteral("not a socket")));
        QVERIFY(QFile::exists(plain));
        // Here a regular file stands where the socket's folder should be, which gives a different
        // message.
        QVERIFY(!other.start(plain + QStringLiteral("/inspector.sock"), &error));
        QVERIFY(error.contains(QStringLiteral("not a directory")));
        QVERIFY(!other.isListening());
    }
};

QTEST_MAIN(TestInspector)
#include "test_inspector.moc"
