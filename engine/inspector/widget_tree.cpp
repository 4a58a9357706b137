/*
 * Walks the live widget tree and answers questions about single widgets: what text they show, what
 * they are called, whether a user can operate them and where they are. The functions keep no
 * state, so each answer holds only until the interface changes. Only bringIntoView alters
 * anything, by scrolling.
 */
#include "engine/inspector/widget_tree.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QVariant>

namespace engine::inspector {
namespace {

// Adds a widget before its children, which Qt keeps in stacking order, lowest first. Child windows
// are left out because visibleWidgets reaches them through the top-level list and would otherwise
// list them twice. A hidden child takes its whole subtree with it.
void collect(QWidget *widget, QList<QWidget *> &out)
{
    out << widget;
    for (QObject *child : widget->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow() && w->isVisible())
            collect(w, out);
    }
}

// "&Save" shows as "Save"; "&&" is a literal ampersand.
QString withoutMnemonic(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // The second ampersand of a pair is skipped so that it is not read as a new marker:
            // "R&&D &Log" becomes "R&D Log". A lone one at the end is dropped.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text.at(i);
    }
    return out;
}

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QList<QWidget *> visibleWidgets(QWidget *root)
{
    QList<QWidget *> out;
    // Without a visible root the result is empty, even if other windows are showing.
    if (!root || !root->isVisible())
        return out;
    collect(root, out);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != root && window->isVisible() && window->windowType() != Qt::Desktop)
            collect(window, out);
    }
    return out;
}

std::optional<QString> shownText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget)) {
        const QString text = label->text();
        // AutoText labels are judged by the same heuristic Qt offers for this, so "<b>Hi</b>" is
        // reported as "Hi".
        const bool rich = label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        return nonEmpty(rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text);
    }
    // Must come before the general button case, since a QToolButton is a QAbstractButton too and
    // may carry text it does not draw. Other styles fall through to that case.
    if (auto *tool = qobject_cast<const QToolButton *>(widget)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return std::nullopt;
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return nonEmpty(withoutMnemonic(button->text()));
    if (auto *field = qobject_cast<const QLineEdit *>(widget))
        return nonEmpty(field->displayText()); // a password shows as its mask
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return nonEmpty(edit->toPlainText());
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return nonEmpty(edit->toPlainText());
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return nonEmpty(combo->currentText());
    if (auto *group = qobject_cast<const QGroupBox *>(widget))
        return nonEmpty(withoutMnemonic(group->title()));
    // Our own painted widgets (snack bars) publish what they draw as a "text" property.
    const QVariant text = widget->property("text");
    // A missing property yields an invalid QVariant, which fails this test as a number would.
    if (text.typeId() == QMetaType::QString)
        return nonEmpty(text.toString());
    return std::nullopt;
}

bool isOperable(const QWidget *widget)
{
    if (qobject_cast<const QAbstractButton *>(widget))
        return true;
    // TabFocus is a single bit that StrongFocus and WheelFocus include; ClickFocus lacks it, so
    // such widgets do not count.
    if (!(widget->focusPolicy() & Qt::TabFocus))
        return false;
    // Both text editors derive from QAbstractScrollArea and would be ruled out with the scrolling
    // views if they were not singled out.
    const bool editor =
        qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
    return editor || !qobject_cast<const QAbstractScrollArea *>(widget);
}

QString accessibleNameOf(const QWidget *widget)
{
    QString name = widget->accessibleName();
    if (QAccessibleInterface *face =
            QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
        name.isEmpty() && face)
        name = face->text(QAccessible::Name);
    // The placeholder is only a last resort, used when the name found so far is empty or blank.
    if (name.trimmed().isEmpty()) {
        if (auto *field = qobject_cast<const QLineEdit *>(widget))
            name = field->placeholderText();
        else if (auto *edit = qobject_cast<const QTextEdit *>(widget))
            name = edit->placeholderText();
        else if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
            name = edit->placeholderText();
    }
    return name.trimmed();
}

QRect geometryIn(const QWidget *root, const QWidget *widget)
{
    // Goes through global coordinates because the widget may be in another window, where root is
    // not its ancestor. The result can therefore be negative or lie outside root.
    const QPoint topLeft = root->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0)));
    return {topLeft, widget->size()};
}

bool receivesPointerAtCentre(const QWidget *widget)
{
    const QWidget *window = widget->window();
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    // Looks within the widget's own window only; another window lying on top goes unnoticed.
    const QWidget *top = window->childAt(centre);
    if (!top)
        return widget == window;
    // A label inside a clickable card may be what lies at the centre, and the card still counts as
    // hit.
    return top == widget || widget->isAncestorOf(top);
}

void bringIntoView(QWidget *widget)
{
    // Works from the innermost area outwards, so each outer area scrolls to where the inner one
    // has already moved the widget.
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // An area's scroll bars are inside it but not inside its content, and
            // ensureWidgetVisible is meant for descendants of the content.
            if (area->widget() && area->widget()->isAncestorOf(widget))
                area->ensureWidgetVisible(widget);
        }
    }
}

} // namespace engine::inspector
