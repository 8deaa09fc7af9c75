#pragma once
// The login dialog "Autentificare": one masked field for the administrator password.

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace fx {

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    // Shows the dialog modally with an empty field: the typed text after "&Verifica" (or Enter),
    // nullopt after "&Inchide" or Escape. The field is emptied again afterwards.
    std::optional<QString> ask();

protected:
    void showEvent(QShowEvent* event) override; // centred on the screen

private:
    QLineEdit* edit1_;
    QPushButton* checkBut_;
    QPushButton* closeBut_;
};

} // namespace fx
