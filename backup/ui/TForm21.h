#pragma once
// The copy window "Copie - inlocuieste baza de date": a save of the data set to a file the clerk
// names (SaveBut "Salveaza o copie a datelor"), a restore from a save (LoadBut "Incarca o salvare
// anterioara", disabled while working on a save file) and the way to the remote copy (ServBut
// "Copie / Recupereaza date la Distanta"). Escape closes it.
//
//   TForm21 w(ctx, contor, parent);
//   w.setRemoteCopy([&](const QString& fileToSend) { remote.execute(fileToSend); });
//   if (w.execute()) form3.closeWithoutQuestions();   // a restore succeeded: the program ends

#include <QDialog>

#include <functional>

class QPushButton;

namespace fx {

class AppContext;
class TContor;

class TForm21 : public QDialog {
    Q_OBJECT
public:
    TForm21(AppContext& ctx, TContor* contor, QWidget* parent = nullptr);

    // The remote copy window, with the file to send (empty: none). Without one, the button and
    // the question after a save say that the function comes with a later version.
    void setRemoteCopy(std::function<void(const QString& fileToSend)> open) { remoteCopy_ = std::move(open); }

    // Shows the window modally; true when a restore succeeded.
    bool execute();

    void SaveDate();     // SaveBut
    void LoadDate();     // LoadBut
    void ServButClick(); // ServBut

    static QString saveFilter();
    // The restore of a chosen save with its messages (also the remote copy's, for a save fetched
    // from the server); true when the data set was replaced.
    static bool restoreFrom(AppContext& ctx, TContor* contor, const QString& save);

protected:
    void showEvent(QShowEvent* event) override; // centred on the screen

private:
    void openRemoteCopy(const QString& fileToSend);

    AppContext& ctx_;
    TContor* contor_;
    QPushButton* saveBut_;
    QPushButton* loadBut_;
    QPushButton* servBut_;
    std::function<void(const QString&)> remoteCopy_;
    bool restored_ = false;
};

} // namespace fx
