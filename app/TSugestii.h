#pragma once
// The suggestion sender, caption "Trimitere sugestie": "nume", "telefon_fax" (capitals, at most 10,
// with a sample number beside it), "mail", "comuna" (capitals), "produs" (the text, several
// lines); "MemoBut" "&Trimite sugestia" sends it through the maker's web server, "&Renunt" and
// Escape close. The sender is remembered in the machine settings file once a message was taken.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace fx {

class AppContext;
class TContor;

class TSugestii : public QDialog {
    Q_OBJECT
public:
    TSugestii(AppContext& ctx, TContor* contor, QWidget* parent = nullptr);

    // Opens the window with the remembered sender; true when a message was sent.
    bool execute();
    // Fills the fields as execute() does, without showing the window (tests, pictures).
    void prepare();
    // "&Trimite sugestia".
    void MemoButClick();

private:
    AppContext& ctx_;
    TContor* contor_;
    QLineEdit *nume_, *telefon_, *mail_, *comuna_;
    QPlainTextEdit* produs_;
    bool attempted_ = false;
    bool sent_ = false;
};

} // namespace fx
