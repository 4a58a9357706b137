#pragma once

#include "core/services/breach_record.h"

#include <QWidget>

class QLabel;

namespace engine::ui {
class ElidedLabel;
class IconLabel;
} // namespace engine::ui

namespace kelvane {

// One monitored credential: safe or exposed symbol, the identifier, its status line and a
// delete icon that stops monitoring it at once.
class CredentialRow : public QWidget
{
    Q_OBJECT
public:
    explicit CredentialRow(const BreachRecord &record, QWidget *parent = nullptr);

    static QString statusFor(const BreachRecord &record);

    QString identifier() const;
    QString statusText() const;
    bool showsSafe() const { return _safe; }

private:
    bool _safe;
    engine::ui::ElidedLabel *_identifier;
    QLabel *_status;
};

} // namespace kelvane
