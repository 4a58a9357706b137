#pragma once

#include <QList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace engine::ui {
class Spinner;
}

namespace kelvane {

class CredentialRow;
struct BreachRecord;

// The credential monitor: the e-mail/CPF field with its "Auditar" button, and the monitored
// credentials, newest first, following the Shield's list. The page runs the check itself; while
// it runs the button shows a spinner and cannot be pressed.
class CredentialMonitor : public QWidget
{
    Q_OBJECT
public:
    explicit CredentialMonitor(QWidget *parent = nullptr);

    void setChecking(bool checking);

    QLineEdit *field() const { return _field; }
    QPushButton *auditButton() const { return _audit; }
    engine::ui::Spinner *auditSpinner() const { return _spinner; }
    QList<CredentialRow *> rows() const;
    // The line shown instead of rows while nothing is monitored; nullptr otherwise.
    QWidget *emptyNotice() const;

Q_SIGNALS:
    void auditRequested();

private:
    void rebuild(const QList<BreachRecord> &records);

    QLineEdit *_field;
    QPushButton *_audit;
    engine::ui::Spinner *_spinner;
    QWidget *_list;
    QVBoxLayout *_listLayout;
};

} // namespace kelvane
