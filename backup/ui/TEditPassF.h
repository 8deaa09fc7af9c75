#pragma once
// The new-password dialog of the remote copy, caption "Schimbare parola": "PassN" (capitals, at
// most 40 characters); "&Memoreaza" keeps the cleaned-up text, refusing an empty one with the
// balloon "Nu ati scris nicio parola!"; "&Renunt" and Escape give up.

#include <QDialog>

#include <optional>

class QLineEdit;

namespace fx {

class AppContext;

class TEditPassF : public QDialog {
    Q_OBJECT
public:
    explicit TEditPassF(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the dialog with an empty field; the new password, or nullopt when given up.
    std::optional<QString> ask();
    // "&Memoreaza".
    void memoreazaClick();
    QLineEdit* passN() const { return passN_; }

private:
    AppContext& ctx_;
    QLineEdit* passN_;
    QString chosen_;
};

} // namespace fx
