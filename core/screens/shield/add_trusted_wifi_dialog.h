#pragma once

#include <QWidget>

class QLineEdit;

namespace kelvane {

// The content of the "Adicionar Wi-Fi Confiável" dialog: the network name field and the
// "Cancelar" and "Salvar Rede" buttons. What the buttons do is up to whoever shows it.
class AddTrustedWifiDialog : public QWidget
{
    Q_OBJECT
public:
    explicit AddTrustedWifiDialog(const QString &draft, QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }

Q_SIGNALS:
    void cancelRequested();
    void saveRequested();

private:
    QLineEdit *_field;
};

} // namespace kelvane
