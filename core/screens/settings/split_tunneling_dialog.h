#pragma once

#include <QWidget>

namespace kelvane {

// The content of the split-tunnelling dialog: it only informs (there is no such setting); its
// one button, "Entendido", asks to close it.
class SplitTunnelingDialog : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Split Tunneling");

    explicit SplitTunnelingDialog(QWidget *parent = nullptr);

    static QString message();

Q_SIGNALS:
    void closeRequested();
};

} // namespace kelvane
