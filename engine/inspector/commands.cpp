/*
 * Turns one JSON request into one JSON answer by looking up its "cmd" in a table and calling the
 * matching handler on the widget tree. runCommand() checks the request and the window first, so
 * handlers can rely on a JSON object and a visible root. The finders pick a widget by name or text
 * and report a miss as null plus an error text, which the handlers wrap with failure(). No widget
 * is remembered between requests; each lookup walks the visible tree afresh.
 */
#include "engine/inspector/commands.h"

#include "engine/inspector/synthetic_input.h"
#include "engine/inspector/widget_tree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <map>

namespace engine::inspector {
namespace {

using json = nlohmann::ordered_json;

// The ordered JSON type keeps insertion order, so "ok" comes first in the answer, here as in
// success().
json failure(const QString &message)
{
    json answer;
    answer["ok"] = false;
    answer["error"] = message.toStdString();
    return answer;
}

json success()
{
    json answer;
    answer["ok"] = true;
    return answer;
}

// The value must be a JSON string: get() throws on any other type, so callers check is_string()
// first.
QString toQString(const json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// A request's string field; nothing when absent or of another type.
std::optional<QString> stringField(const json &request, const char *key)
{
    const auto it = request.find(key);
    if (it == request.end() || !it->is_string())
        return std::nullopt;
    return toQString(*it);
}

// A request's number field, cut toward zero: 12.7 gives 12 and -3.9 gives -3. Absent, non-numeric
// and out-of-range values all come back as nothing, so a caller cannot tell them apart.
std::optional<int> intField(const json &request, const char *key)
{
    const auto it = request.find(key);
    if (it == request.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    // The range check must precede the cast, because converting a double that does not fit an int
    // is undefined. Exactly 1000000 still passes.
    if (value < -1e6 || value > 1e6)
        return std::nullopt;
    return int(value);
}

json rectJson(const QRect &r)
{
    return json::array({r.x(), r.y(), r.width(), r.height()});
}

json textsCommand(QWidget *root, const json &)
{
    struct Item
    {
        QPoint at;
        qsizetype order;
        QString text;
    };
    std::vector<Item> items;
    const QList<QWidget *> widgets = visibleWidgets(root);
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        // Global positions make widgets with different parents comparable; positions relative to
        // the parent would not be.
        if (const auto text = shownText(widgets.at(i)))
            items.push_back({widgets.at(i)->mapToGlobal(QPoint(0, 0)), i, *text});
    }
    // Top to bottom, then left to right; paint order breaks ties.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        // Rows are compared by exact pixel: texts at (200, 10), (20, 10) and (0, 11) come out as
        // (20, 10), (200, 10), (0, 11). The stable sort keeps the walk's order for equal
        // positions.
        if (a.at.y() != b.at.y())
            return a.at.y() < b.at.y();
        return a.at.x() < b.at.x();
    });
    json texts = json::array();
    for (const Item &item : items)
        texts.push_back(item.text.toStdString());
    json answer = success();
    answer["texts"] = std::move(texts);
    return answer;
}

json widgetsCommand(QWidget *root, const json &)
{
    json list = json::array();
    for (QWidget *w : visibleWidgets(root)) {
        json entry;
        entry["name"] = w->objectName().toStdString();
        // This is the nearest class with its own meta-object, so a subclass without Q_OBJECT is
        // reported under its base's name.
        entry["class"] = w->metaObject()->className();
        const auto text = shownText(w);
        // Null means the widget shows no text at all, which differs from an empty string.
        entry["text"] = text ? json(text->toStdString()) : json(nullptr);
        entry["enabled"] = w->isEnabled();
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        // Widgets that are not buttons report false for both flags rather than leaving them out.
        entry["checkable"] = button && button->isCheckable();
        entry["checked"] = button && button->isChecked();
        entry["geometry"] = rectJson(geometryIn(root, w));
        list.push_back(std::move(entry));
    }
    json answer = success();
    answer["widgets"] = std::move(list);
    return answer;
}

// The visible widget named `name` (the topmost one if several are), or an error text.
QWidget *findNamed(QWidget *root, const QString &name, QString *error)
{
    QWidget *found = nullptr;
    // The walk goes from bottom to top, so overwriting the earlier match leaves the topmost one.
    for (QWidget *w : visibleWidgets(root)) {
        if (w->objectName() == name)
            found = w;
    }
    if (!found)
        *error = QStringLiteral("no visible widget named '%1'").arg(name);
    return found;
}

// Picks what a click by text or name aims at: a shown, enabled widget that is not covered.
QWidget *clickTarget(QWidget *root, const json &request, QString *error)
{
    const auto text = stringField(request, "text");
    const auto name = stringField(request, "name");
    if (!text && !name) {
        *error = QStringLiteral("click needs a string 'text' or 'name'");
        return nullptr;
    }
    // When a request has both fields, "text" decides and "name" is ignored.
    const QString wanted = text ? *text : *name;
    QList<QWidget *> candidates;
    for (QWidget *w : visibleWidgets(root)) {
        // shownText() gives an optional, and an empty optional never equals a string, so even a
        // search for "" skips widgets without text.
        if (text ? shownText(w) == *text : w->objectName() == *name)
            candidates << w;
    }
    if (candidates.isEmpty()) {
        *error = QStringLiteral("no visible control %1 '%2'")
                     .arg(text ? QStringLiteral("showing") : QStringLiteral("named"), wanted);
        return nullptr;
    }
    // Disabled widgets are dropped only after the first emptiness check, so the caller learns
    // whether the control is missing or merely disabled. One enabled match among several is enough
    // to go on.
    candidates.removeIf([](QWidget *w) { return !w->isEnabled(); });
    if (candidates.isEmpty()) {
        *error = QStringLiteral("'%1' is disabled").arg(wanted);
        return nullptr;
    }
    // The topmost one a pointer can reach, scrolled into view first like a user would.
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        // Scrolling has to come before the test, since a centre scrolled out of sight cannot
        // receive the pointer. A candidate that fails the test has still been scrolled to.
        bringIntoView(*it);
        if (receivesPointerAtCentre(*it))
            return *it;
    }
    *error = QStringLiteral("'%1' is covered by another widget").arg(wanted);
    return nullptr;
}

json clickCommand(QWidget *root, const json &request)
{
    QString error;
    QWidget *target = clickTarget(root, request, &error);
    if (!target)
        return failure(error);
    // A button is triggered through its own click(), without pointer events; other widgets get a
    // synthetic tap at their centre. Either may close the window, so the target and root are not
    // touched afterwards.
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->click();
    else
        tap(target, target->rect().center());
    return success();
}

// The named widget, when it can be operated.
QWidget *findOperable(QWidget *root, const QString &name, QString *error)
{
    QWidget *widget = findNamed(root, name, error);
    // When the name is not found, the error text from findNamed() is left as it is.
    if (widget && !widget->isEnabled()) {
        *error = QStringLiteral("'%1' is disabled").arg(name);
        return nullptr;
    }
    return widget;
}

json typeCommand(QWidget *root, const json &request)
{
    const auto name = stringField(request, "name");
    const auto text = stringField(request, "text");
    if (!name || !text)
        return failure(QStringLiteral("type needs a string 'name' and a string 'text'"));
    QString error;
    QWidget *field = findOperable(root, *name, &error);
    if (!field)
        return failure(error);
    // replaceText() puts its reason in the error text, and the widget's name is added in front of
    // it here.
    if (!replaceText(field, *text, &error))
        return failure(QStringLiteral("'%1': %2").arg(*name, error));
    return success();
}

json submitCommand(QWidget *root, const json &request)
{
    const auto name = stringField(request, "name");
    if (!name)
        return failure(QStringLiteral("submit needs a string 'name'"));
    QString error;
    QWidget *field = findOperable(root, *name, &error);
    if (!field)
        return failure(error);
    // Focus moves to the field before the key press, so focus handling in the interface runs
    // first, as it would for a user.
    field->setFocus(Qt::OtherFocusReason);
    pressReturn(field);
    return success();
}

// The named widget and a point in it: "x"/"y" when given, else its centre.
QWidget *gestureTarget(QWidget *root, const json &request, QPoint *at, QString *error)
{
    const auto name = stringField(request, "name");
    if (!name) {
        *error = QStringLiteral("a string 'name' is needed");
        return nullptr;
    }
    QWidget *target = findOperable(root, *name, error);
    if (!target)
        return nullptr;
    const auto x = intField(request, "x");
    const auto y = intField(request, "y");
    // Each coordinate falls back on its own: in an 80 by 20 widget the centre is (39, 9), so a
    // request with only "x": 5 aims at (5, 9). A coordinate that intField() rejects also falls
    // back to the centre.
    const QPoint centre = target->rect().center();
    *at = QPoint(x.value_or(centre.x()), y.value_or(centre.y()));
    // Coordinates are relative to the widget, with its edge pixels included: at width 80, x may
    // run from 0 to 79.
    if (!target->rect().contains(*at)) {
        *error =
            QStringLiteral("point (%1, %2) is outside '%3'").arg(at->x()).arg(at->y()).arg(*name);
        return nullptr;
    }
    return target;
}

json tapCommand(QWidget *root, const json &request)
{
    QString error;
    QPoint at;
    QWidget *target = gestureTarget(root, request, &at, &error);
    if (!target)
        return failure(error);
    tap(target, at);
    return success();
}

json dragCommand(QWidget *root, const json &request)
{
    const auto dx = intField(request, "dx");
    const auto dy = intField(request, "dy");
    // This tests presence, not value: "dx": 0 with "dy": -120 is a valid vertical drag.
    if (!dx || !dy)
        return failure(QStringLiteral("drag needs numbers 'dx' and 'dy'"));
    QString error;
    QPoint at;
    QWidget *target = gestureTarget(root, request, &at, &error);
    if (!target)
        return failure(error);
    drag(target, at, QPoint(*dx, *dy));
    return success();
}

// The operable controls a screen reader could not name (an icon alone, no accessibleName), and
// how many operable controls were looked at.
json unnamedCommand(QWidget *root, const json &)
{
    json list = json::array();
    int operable = 0;
    for (QWidget *w : visibleWidgets(root)) {
        if (!isOperable(w))
            continue;
        // Counted before the name check, so the total includes named controls and an empty list
        // can be told from a window without controls.
        ++operable;
        if (!accessibleNameOf(w).isEmpty())
            continue;
        json entry;
        entry["name"] = w->objectName().toStdString();
        entry["class"] = w->metaObject()->className();
        entry["geometry"] = rectJson(geometryIn(root, w));
        list.push_back(std::move(entry));
    }
    json answer = success();
    answer["operable"] = operable;
    answer["unnamed"] = std::move(list);
    return answer;
}

json screenshotCommand(QWidget *root, const json &request)
{
    const auto path = stringField(request, "path");
    if (!path || path->isEmpty())
        return failure(QStringLiteral("screenshot needs a string 'path'"));
    // A relative path is resolved against the program's working directory. Checking the directory
    // first gives a clearer error than a failed save would.
    const QFileInfo target(*path);
    if (!target.absoluteDir().exists())
        return failure(QStringLiteral("no such directory: %1").arg(target.absolutePath()));
    // grab() renders only root and its children, so other top-level windows have to be painted in
    // separately.
    QImage image = root->grab().toImage();
    // Windows shown above the main one (tool tips, stray dialogs) go on top where they are.
    QPainter painter(&image);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == root || !window->isVisible() || window->windowType() == Qt::Desktop)
            continue;
        // The window's corner in root's coordinates: with root at (100, 100) on screen and a tool
        // tip at (150, 180), it is painted at (50, 80). Windows that do not overlap root are left
        // out.
        const QPoint offset = root->mapFromGlobal(window->mapToGlobal(QPoint(0, 0)));
        if (QRect(offset, window->size()).intersects(root->rect()))
            painter.drawPixmap(offset, window->grab());
    }
    // Painting must be finished before the image is saved.
    painter.end();
    // The format is fixed, so the file is a PNG whatever its suffix.
    if (!image.save(*path, "PNG"))
        return failure(QStringLiteral("cannot write %1").arg(*path));
    json answer = success();
    answer["path"] = path->toStdString();
    // Sizes are in image pixels: at a device pixel ratio of 2, a 400 by 300 window reports 800 by
    // 600.
    answer["width"] = image.width();
    answer["height"] = image.height();
    return answer;
}

using Handler = std::function<json(QWidget *, const json &)>;

// Maps the protocol's command names to their handlers. The table is built on first use and then
// shared; a new command needs an entry here to be reachable.
const std::map<std::string, Handler> &handlers()
{
    static const std::map<std::string, Handler> table = {
        {"texts", textsCommand}, {"widgets", widgetsCommand},       {"click", clickCommand},
        {"type", typeCommand},   {"submit", submitCommand},         {"tap", tapCommand},
        {"drag", dragCommand},   {"screenshot", screenshotCommand}, {"unnamed", unnamedCommand},
    };
    return table;
}

} // namespace

// Checks run from the request to the window, so a malformed or unknown command is reported as such
// even while the window is hidden.
json runCommand(QWidget *root, const json &request)
{
    try {
        if (!request.is_object())
            return failure(QStringLiteral("a request is one JSON object"));
        const auto cmd = request.find("cmd");
        if (cmd == request.end() || !cmd->is_string())
            return failure(QStringLiteral("missing string 'cmd'"));
        const auto handler = handlers().find(cmd->get<std::string>());
        if (handler == handlers().end())
            return failure(QStringLiteral("unknown command '%1'").arg(toQString(*cmd)));
        if (!root || !root->isVisible())
            return failure(QStringLiteral("the window is not shown"));
        return handler->second(root, request);
    } catch (const std::exception &e) {
        // Exceptions derived from std::exception, such as a JSON type error in a handler, become
        // an ordinary failed answer, so the connection can go on with the next request.
        return failure(QStringLiteral("internal error: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace engine::inspector
