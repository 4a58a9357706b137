#pragma once

#include <QWidget>

namespace kelvane {

// The application root. For now it shows only the app's title; the navigation shell takes its
// place.
class KelvaneApp : public QWidget
{
public:
    explicit KelvaneApp(QWidget *parent = nullptr);
};

} // namespace kelvane
