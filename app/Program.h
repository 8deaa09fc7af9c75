#pragma once
// The running program: one copy per user, its windows created once in their order, the start-up
// window whose timer runs the start-up sequence, the main window shown until it closes, the scratch
// root deleted at the end. main() makes the context and calls run().
//
// A later window is created here (a member, in the order of the others), gets its opening through
// form3().setHandler(...) in connectWindows(), and its picture in registerScreenshots().

#include "app/ScreenshotTour.h"
#include "app/TForm1.h"
#include "app/TForm3.h"
#include "app/TForm4.h"
#include "app/TForm5.h"
#include "app/TLogView.h"
#include "app/TSugestii.h"
#include "app/widgets/RealPrompts.h"
#include "app/widgets/TContor.h"
#include "app/widgets/TErori.h"
#include "backup/ui/ExitSaves.h"
#include "backup/ui/TForm21.h"
#include "backup/ui/TNetF.h"
#include "context/StartUp.h"
#include "register/ui/TCereriF.h"
#include "register/ui/TPerioadaF.h"
#include "register/ui/TSelLuna.h"
#include "reports/ui/TPerSelect.h"
#include "reports/ui/TPlusAnexe.h"
#include "reports/ui/TRTrez.h"
#include "reports/ui/TSelEON.h"

#include <QObject>

#include <memory>

namespace fx {

class AppContext;

class Program : public QObject {
    Q_OBJECT
public:
    // programFolder: the folder of the program file (FORNIXA_PROGRAM_DIR stands for it when set);
    // arguments: the command line after the program's name.
    Program(AppContext& ctx, QString programFolder, QString programPath, QStringList arguments);
    ~Program() override;

    // Everything, from the single-instance test to the end; the exit code.
    int run();

    // The program folder the running program file stands in (or FORNIXA_PROGRAM_DIR).
    static QString programFolderOf(const QString& applicationDir);

    // The application's name, its hints; what run() does first.
    static void setUpApplication();
    // For the tests of the windows on a real desktop: the windows made as run() makes them (over
    // a context made elsewhere, without the start-up), the main window shown, and every window of
    // the screenshot tour handed in turn to look.
    void visitWindows(const std::function<void(const QString& name, QWidget& window)>& look);

    // For the test of a clerk's whole month: the program as run() makes it — its windows made and
    // wired, the start-up sequence with the options given, the main window shown until it closes,
    // the exit saves, the scratch root deleted — but every message and dialog through the prompts
    // given. clerk() runs once the main window is shown; the exit code of run() comes back.
    int runForTest(Prompts& prompts, StartUpOptions options, const std::function<void(TForm3&)>& clerk);

    TForm3& form3() { return *form3_; }
    ScreenshotTour& tour() { return tour_; }

private:
    void createWindows(Prompts* prompts = nullptr);
    void connectWindows();
    void registerScreenshots();
    void registerListScreenshots();
    void registerReportScreenshots();
    void registerDialogScreenshots();
    void connectReports();
    void registerNetworkScreenshots();
    void startUp();
    void endOnRequest();

    AppContext& ctx_;
    QString programFolder_;
    QString programPath_;
    QStringList arguments_;
    ScreenshotTour tour_;
    bool endRequested_ = false;

    // the windows, in the order they are created
    std::unique_ptr<TErori> erori_;
    std::unique_ptr<RealPrompts> prompts_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TForm5> form5_;
    std::unique_ptr<TContor> contor_;
    std::unique_ptr<TLogView> logView_;
    std::unique_ptr<TForm4> form4_; // uses the progress window, so it comes after it
    std::unique_ptr<TPerioadaF> perioada_;
    std::unique_ptr<TCereriF> cereri_; // with the selection dialog TTipStatF and TListareF
    std::unique_ptr<TSelLuna> selLuna_;
    std::unique_ptr<TSelEON> selEon_;
    std::unique_ptr<TRTrez> rTrez_;
    std::unique_ptr<TPlusAnexe> plusAnexe_;
    std::unique_ptr<TSugestii> sugestii_;
    std::unique_ptr<TNetF> netF_;           // the remote copy, opened from the copy window and the exit saves
    std::unique_ptr<TPerSelect> perSelect_; // the period of "Raport AJPIS"
    std::unique_ptr<TForm21> form21_;
    std::unique_ptr<ExitSaves> exitSaves_;
};

} // namespace fx
