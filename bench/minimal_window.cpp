// The start-up baseline: the smallest Qt Widgets program of the app's shape, one 440×840 window
// with one label, built by this project with the same compiler and flags. It reports its first
// frame with the same opt-in hook as the app.

#include "engine/first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(440, 840);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Kelvane")), 0, Qt::AlignCenter);
    engine::exitAfterFirstFrame(&window);
    window.show();
    return app.exec();
}
