#pragma once

#include <QPushButton>

namespace engine::ui {

class Spinner;

// A push button that shows a small white spinner in place of its label while work runs. Busy,
// it keeps its width and takes no presses.
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kSpinnerSize = 18;

    explicit BusyButton(const QString &label, QWidget *parent = nullptr);

    // The label shown while not busy.
    void setLabel(const QString &label);
    QString label() const { return _label; }

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    Spinner *spinner() const { return _spinner; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _label;
    Spinner *_spinner;
    bool _busy = false;
};

} // namespace engine::ui
