#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QWidget>

namespace testsupport {

// Counts the paint events that each widget of a tree receives from the moment it is made.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *root) : QObject(root)
    {
        root->installEventFilter(this);
        for (QWidget *w : root->findChildren<QWidget *>())
            w->installEventFilter(this);
    }

    int paints(const QObject *widget) const { return _paints.value(widget); }

    // The named widgets (by object name) that were painted.
    QStringList paintedAmong(const QStringList &objectNames) const
    {
        QStringList painted;
        for (auto it = _paints.cbegin(); it != _paints.cend(); ++it) {
            if (objectNames.contains(it.key()->objectName()))
                painted << it.key()->objectName();
        }
        return painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++_paints[watched];
        return false;
    }

private:
    QHash<const QObject *, int> _paints;
};

} // namespace testsupport
