/*
 * Plugs a custom interface for Card into Qt's accessibility system. Once the factory is
 * registered, Qt calls it when it needs an interface for an object. Role, name and actions are
 * then read from the live card on each query, so a change of clickability, enabled state or label
 * text needs no refresh here.
 */
#include "engine/ui/accessibility.h"

#include "engine/ui/card.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>

namespace engine::ui {
namespace {

class CardAccessible : public QAccessibleWidget
{
public:
    explicit CardAccessible(Card *card) : QAccessibleWidget(card) { }

    QAccessible::Role role() const override
    {
        return card()->isClickable() ? QAccessible::Button : QAccessible::Pane;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !card()->isClickable())
            return QAccessibleWidget::text(kind);
        if (!card()->accessibleName().isEmpty())
            return card()->accessibleName();
        QStringList shown;
        for (const QLabel *label : card()->findChildren<QLabel *>()) {
            // Markup would be read out as tags, so only text that the label draws literally
            // counts. Visible labels "Pro" and "5 GB" give "Pro, 5 GB".
            const bool plain = label->textFormat() == Qt::PlainText ||
                (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
            if (plain && label->isVisibleTo(card()) && !label->text().isEmpty())
                shown << label->text();
        }
        return shown.join(QStringLiteral(", "));
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (card()->isClickable() && card()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        // Emitting the signal bypasses input events, which Qt withholds from disabled widgets, so
        // the enabled state has to be tested here.
        if (name == pressAction() && card()->isClickable() && card()->isEnabled()) {
            Q_EMIT card()->clicked();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    Card *card() const { return static_cast<Card *>(widget()); }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt retries with each base class name, so subclasses of Card match too; nullptr leaves the
    // object to other factories or Qt's default.
    if (className == QLatin1String(Card::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new CardAccessible(static_cast<Card *>(object));
    return nullptr;
}

} // namespace

void installAccessibility(QApplication &)
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace engine::ui
