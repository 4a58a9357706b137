#pragma once

#include <QWidget>

namespace kelvane {

// A settings row that only informs: icon, title, under it the value (accent, semi-bold) above
// a small grey description, and a green check mark at the end. Not operable.
class InfoSettingsTile : public QWidget
{
    Q_OBJECT
public:
    InfoSettingsTile(const QString &iconName, const QString &title, const QString &value,
                     const QString &description, QWidget *parent = nullptr);
};

} // namespace kelvane
