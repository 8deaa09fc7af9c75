#pragma once
// The main window: a strip across the top of the screen with one large button per area of work,
// the working month on the right and the status bar below. Until the administrator password is
// given only "Administrare" and "Iesire" show.
//
// Children by objectName:
//   buttons  MBut1 "Perioada", MBut2 "Cereri", MBut3 "Liste/ Formulare", MBut4 "Utilitare",
//            MButAdm "Administrare", ExitB "Iesire";
//   menus    PopupMenu1 (of MBut3), PopupMenu2 (of MBut4); their items are QActions named after
//            the item (the handler's name without "Click"):
//              PopupMenu1: Directiamuncii1, RaportAJPISBACAU1, ExportDateANPISXML1,
//                          RaportFurnizori1 (sub-menu: RapFurnAJPISB, FormatEOnGazTgMures1),
//                          RaportTrezorerie1, Listapersoanelorsivarsta1, Situatiamembrilor1,
//                          Controlbazatpeprofilulderisc1, FormularulF2201ANAFXML1,
//                          N1 (the disabled "LEGISLATIE" line), SM1, SM2, SM3 (the law documents);
//              PopupMenu2: SaveB, Condicadesugestii1, Istoricmodificaridate1, N2 (separator),
//                          AdunareAnexe1 (sub-menu: Anexa231, Anexa241);
//   labels   Label1 "Luna in lucru", LunaLucru (the working month);
//   StatusBar1 with the panels Panel1 ("ESC - Iesire din program") and Panel2 (the way of working);
//   CNP1     a hidden personal-code edit the reports use to read birth dates.
//
// A later window plugs its opening in by the name of its button or menu item:
//     form3.setHandler(QStringLiteral("MBut1"), [&] { perioada.exec(); });
// "MBut2" is called only after the settings check passed. A name without a handler shows that the
// function is not available yet.

#include <QMainWindow>

#include <QHash>

#include <functional>
#include <optional>

class QAction;
class QEventLoop;
class QLabel;
class QMenu;

namespace fx {

class AppContext;
class PictureButton;
class TCNPEdit;
class TForm4;

class TForm3 : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientHeight = 94;
    static constexpr int kFirstPanelWidth = 130;

    explicit TForm3(AppContext& ctx, QWidget* parent = nullptr);
    ~TForm3() override;

    // The login dialog (TForm5::ask): the typed text, nullopt when cancelled.
    void setPasswordDialog(std::function<std::optional<QString>()> ask) { askPassword_ = std::move(ask); }
    // What a button or menu item opens (see above). An empty function removes it.
    void setHandler(const QString& name, std::function<void()> handler);
    bool hasHandler(const QString& name) const { return handlers_.contains(name); }
    // The exit saves: ask() runs while the window closes, only when the program was unlocked, and
    // returns false to keep the window open; run() runs after the window has closed.
    void setExitSaves(std::function<bool()> ask, std::function<void()> run);

    // Opens the window: "Pornire program" in the action log, the working month, the window shown
    // and waited for; then "Inchidere Program." and the exit saves. Returns when it is all done.
    void showModal();

    // The buttons' and items' work, for the keys and the tests.
    void administrare();       // MButAdm: log in, then the administration window
    void cereri();             // MBut2: the settings check, then the application list
    void openAdministration(); // the administration window
    // The administration window that openAdministration() shows; its county choice shows or hides
    // "Raport AJPIS - BACAU" at once, and after a change of the server folder the program ends
    // without the exit questions. Without one the function is not available yet.
    void setAdministrationWindow(TForm4* window);
    void showPdf(int which);  // SM1..SM3: 1 law 226, 2 the norms, 3 the application form
    void showChangeHistory(); // Istoricmodificaridate1
    void showManual();        // Manualulprogramului1: the clerk's manual in the browser
    // The state after a successful login: the four work buttons show, "Administrare" takes its
    // unlocked picture.
    void unlock();

    // The item "Raport AJPIS - BACAU" follows the county of the settings record.
    void refreshFromSettings();
    // The second panel of the status bar.
    void setStatusText(const QString& text);
    QString statusText() const;
    // Another copy of the program asked for this one: restored when minimised, raised, activated.
    void comeForward();
    // After a restore: the program ends without the exit questions.
    void closeWithoutQuestions();

    bool isUnlocked() const;
    QMenu* popupMenu1() const { return popupMenu1_; }
    QMenu* popupMenu2() const { return popupMenu2_; }
    TCNPEdit* cnp1() const { return cnp1_; }

    // The text shown for a function that comes with a later version.
    static QString notAvailableText();
    // The files deleted from the program folder when the window closes.
    static QStringList filesDeletedOnClose();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    PictureButton* makeButton(const QString& name, const QString& caption, const QString& hint,
                              const QString& picture);
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption);
    void buildMenus();
    void run(const QString& name, const QString& caption);
    void updateLockState();
    void fitToScreen();
    void logAction(const QString& text);
    void popUnder(QMenu* menu, QWidget* button);

    AppContext& ctx_;
    PictureButton* mBut1_;
    PictureButton* mBut2_;
    PictureButton* mBut3_;
    PictureButton* mBut4_;
    PictureButton* mButAdm_;
    PictureButton* exitB_;
    QLabel* lunaLucru_;
    QLabel* panel1_;
    QLabel* panel2_;
    QMenu* popupMenu1_;
    QMenu* popupMenu2_;
    QAction* bacauItem_ = nullptr;
    TForm4* administration_ = nullptr;
    TCNPEdit* cnp1_;

    std::function<std::optional<QString>()> askPassword_;
    QHash<QString, std::function<void()>> handlers_;
    std::function<bool()> exitAsk_;
    std::function<void()> exitRun_;
    QEventLoop* loop_ = nullptr;
    bool askOnClose_ = true;
};

} // namespace fx
