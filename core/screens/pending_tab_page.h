#pragma once

#include <QWidget>

namespace kelvane {

// The page of a tab whose screen is not part of the app yet: the tab's title, centred.
class PendingTabPage : public QWidget
{
    Q_OBJECT
public:
    explicit PendingTabPage(const QString &title, QWidget *parent = nullptr);
};

} // namespace kelvane
