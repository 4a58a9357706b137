#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace kelvane {

// A titled group of settings rows: the title in small, grey, letter-spaced capitals above a
// rounded card that stacks the rows with a thin line between neighbours.
class SettingsSection : public QWidget
{
    Q_OBJECT
public:
    SettingsSection(const QString &title, const QList<QWidget *> &tiles, QWidget *parent = nullptr);

    // The title as shown (upper-cased).
    QString title() const;

private:
    QLabel *_title;
};

} // namespace kelvane
