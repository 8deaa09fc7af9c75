#pragma once
// The remote copy window, caption "Copie / Recupereaza date la Distanta": a column of panels of
// which only some show (the window is 30 pixels plus the panels shown high, centred again on each
// change):
//   "LoginP"    Email, Pass, MemoCheck, LoginB "Conectare la cont", SendPassB "Trimte-mi parola
//               pe email !" (hidden until a login is refused)
//   "CodP"      CodConf (digits, at most 8), CheckCodB "Verifica Codul din e-mail"
//   "ContP"     EmailL (the address), PassL "XXXXXXX", DataL (creation date), PassChangeB
//   "ActiuniP"  SaveBut "Salveaza o copie a datelor", LoadBut "Incarca o salvare anterioara"
//   "ListaP"    DBGrid1 (Data, Ora, Observatii), LoadSB, DelSB, BackBut
//   "ProgresP"  StareL (the status) and Bar, only during an exchange
// The sets shown, as codes of the first five: opening 10000, a login that needs the e-mail code
// 01100, logged in 00110, the list 00101. Every button's work is an operation of RemoteCopy.

#include "backup/net/RemoteCopy.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace fx {

class AppContext;
class TEditPassF;

class TNetF : public QDialog {
    Q_OBJECT
public:
    // restore: the restore of a save with its messages (true when the data set was replaced);
    // endProgram: the program ends at once after a fetched save replaced the data set.
    TNetF(AppContext& ctx, QWidget* parent = nullptr);
    ~TNetF() override;

    void setRestore(std::function<bool(const QString& save)> restore) { restore_ = std::move(restore); }
    void setEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }

    // Opens the window modally; with a save file, it is sent as soon as the login succeeds.
    void execute(const QString& fileToSend = {});
    // Prepares the window as execute() does, without showing it (tests, pictures).
    void prepare(const QString& fileToSend = {});

    // The panel code shown ("10000" ...).
    QString panels() const { return panels_; }
    void setPanels(const QString& code);

    RemoteCopy& copy();
    TEditPassF& passwordDialog() { return *editPass_; }
    QStandardItemModel* listModel() const { return model_; }
    QTableView* grid() const { return grid_; }

    // The progress panel as an exchange shows it (pictures only).
    void showTransferForPicture(const QString& text, int percent);
    void hideTransferForPicture();

    // The handlers, by their names.
    void LoginBClick();
    void CheckCodBClick();
    void SaveButClick();
    void LoadButClick();
    void DelSBClick();
    void LoadSBClick();
    void BackButClick();
    void SendPassBClick();
    void PassChangeBClick();

    void reject() override; // Escape, the close box: the exchange running stops

private:
    class ProgressPanel;
    RemoteAccount account() const;
    // The effects of a reply's lines on the window: the server's messages, the buttons.
    void readReply(const Reply& reply);
    void transmissionFailed(const QString& reason);
    void openList();
    void closeList();
    void sendSave();

    AppContext& ctx_;
    std::unique_ptr<ProgressPanel> progress_;
    std::unique_ptr<RemoteCopy> copy_;
    std::unique_ptr<TEditPassF> editPass_;
    std::function<bool(const QString&)> restore_;
    std::function<void()> endProgram_;
    QString fileToSend_;
    QString panels_;
    QList<qint64> ids_;

    QFrame *loginP_, *codP_, *contP_, *actiuniP_, *listaP_, *progresP_;
    QLineEdit *email_, *pass_, *codConf_;
    QCheckBox* memoCheck_;
    QPushButton *loginB_, *sendPassB_, *checkCodB_, *passChangeB_, *saveBut_, *loadBut_, *loadSB_, *delSB_,
        *backBut_;
    QLabel *emailL_, *dataL_, *stareL_;
    QProgressBar* bar_;
    QTableView* grid_;
    QStandardItemModel* model_;
};

} // namespace fx
