#pragma once

#include "engine/ui/card.h"

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace engine::ui {
class IconLabel;
}

namespace kelvane {

// What the header shows; the page hands it a fresh one whenever it rebuilds.
struct ScanHeaderState
{
    bool isScanning = false;
    int percentage = 0;
    qreal progress = 0; // 0..1, shown while scanning
    QString stepText;
};

// The top of the Shield page: protection status and percentage, tinted green when the tunnel is
// connected and red when not; while a diagnostic runs, its step and a progress bar, otherwise
// the button that runs it again.
class ScanStatusHeader : public engine::ui::Card
{
    Q_OBJECT
public:
    explicit ScanStatusHeader(bool isConnected, QWidget *parent = nullptr);

    void setState(const ScanHeaderState &state);

    QString title() const;
    QString line() const;
    QProgressBar *progressBar() const { return _progress; }
    QPushButton *scanButton() const { return _scanButton; }

    static QString titleFor(const ScanHeaderState &state, bool isConnected);

Q_SIGNALS:
    void scanRequested();

private:
    const bool _isConnected;
    engine::ui::IconLabel *_icon;
    QLabel *_title;
    QLabel *_line;
    QProgressBar *_progress;
    QPushButton *_scanButton;
};

} // namespace kelvane
