/*
 * Runs the program from the single-instance claim to the exit code and wires its windows together.
 * run() creates and connects the windows and enters the event loop; the start-up window's signal
 * then leads to startUp(), which runs the start-up sequence, shows the main window until it closes
 * and ends the loop. The windows reach one another through lambdas set in connectWindows(), and
 * share the context and one progress window. createWindows() must come first, because the
 * connecting and registering steps dereference the windows it makes.
 */
#include "app/Program.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/GridExportDialog.h"
#include "backup/SaveFileMode.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "register/Members.h"
#include "register/ui/TAddCerereF.h"
#include "register/ui/TAddMembru.h"
#include "register/ui/TFNrLuni.h"
#include "register/ui/TNrCereriF.h"
#include "register/ui/TSelSupliment.h"
#include "reports/ui/GovernmentExports.h"
#include "reports/ui/ReportActions.h"
#include "store/ProgramConstants.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

namespace fx {

namespace {
// The threshold is warning, so the qCInfo lines below stay silent until a logging rule turns this
// category's info messages on.
Q_LOGGING_CATEGORY(lcProgram, "fornixa.program", QtWarningMsg)
}

Program::Program(AppContext& ctx, QString programFolder, QString programPath, QStringList arguments)
    : ctx_(ctx), programFolder_(std::move(programFolder)), programPath_(std::move(programPath)),
      arguments_(std::move(arguments)), tour_(ScreenshotTour::folderFromEnvironment()) {}

Program::~Program() {
    // The context outlives this object, while the prompts it points to may be prompts_, destroyed
    // right after this body. Clearing the pointer keeps the context from holding a dangling one.
    ctx_.prompts = nullptr;
}

QString Program::programFolderOf(const QString& applicationDir) {
    // An empty variable counts as unset. A relative one is resolved against the current directory
    // and tidied: "../data" started from /opt/app/bin gives /opt/app/data.
    const QString override = qEnvironmentVariable("FORNIXA_PROGRAM_DIR");
    return override.isEmpty() ? platform::programFolderFor(applicationDir)
                              : QDir::cleanPath(QDir(override).absolutePath());
}

void Program::setUpApplication() {
    // The name only: a display name would be added by the desktop to every window's caption
    // ("Autentificare — Fornixa"), and each window shows exactly its own caption.
    QApplication::setApplicationName(program::kTitle);
    // Otherwise Qt would quit as soon as the last visible window closed. The loop is ended by
    // QApplication::exit() in startUp(), with the exit code that belongs to the outcome.
    QApplication::setQuitOnLastWindowClosed(false);

    // hints stay five seconds, on white
    QPalette tip = QToolTip::palette();
    // Base and text are set together, so hints stay readable where the desktop theme has light
    // text on dark.
    tip.setColor(QPalette::ToolTipBase, Qt::white);
    tip.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tip);
}

void Program::visitWindows(const std::function<void(const QString& name, QWidget& window)>& look) {
    createWindows();
    connectWindows();
    registerScreenshots();
    form3_->setWindowTitle(mainWindowCaption());
    form3_->setStatusText(workModeText(ctx_));
    form3_->refreshFromSettings();
    form3_->show();
    // The tour's popup menus and balloon take their place from widgets of the main window, so it
    // must be on screen before the first entry runs.
    ScreenshotTour::waitUntilShown(form3_.get());
    tour_.visit(look);
    form3_->hide();
}

int Program::run() {
    setUpApplication();

    // A local of run(), so it lives until the event loop returns; the claim is made before any
    // window exists.
    platform::SingleInstance instance(program::kTitle);
    if (!instance.claim()) {
        // another copy runs: it comes forward, this one ends without showing anything
        const bool asked = instance.askFirstToComeForward();
        qCInfo(lcProgram, "another copy is running; asked it to come forward: %s", asked ? "yes" : "no");
        return 0;
    }
    platform::TerminationSignals termination;
    connect(&termination, &platform::TerminationSignals::requested, this, &Program::endOnRequest);

    createWindows();
    connectWindows();
    // When neither window is visible the request does nothing beyond the log line.
    connect(&instance, &platform::SingleInstance::comeForwardRequested, this, [this] {
        qCInfo(lcProgram, "asked to come forward: %s", qPrintable(form3_->windowTitle()));
        if (form3_->isVisible())
            form3_->comeForward();
        else if (form1_->isVisible()) {
            form1_->raise();
            form1_->activateWindow();
        }
    });
    if (tour_.isOn()) registerScreenshots();
    // startUp() blocks until the main window closes. Queued, it starts from the event loop after
    // the emitting code has returned, and its QApplication::exit() finds exec() running; called
    // before exec(), exit() would have no effect.
    connect(form1_.get(), &TForm1::started, this, &Program::startUp, Qt::QueuedConnection);
    form1_->show();
    return QApplication::exec();
}

// The order is binding: later constructors take form3_, contor_ and the selection dialog of
// cereri_. The members are declared in the same order and so destroyed in reverse, which removes
// the windows given form3_ before form3_ itself. Prompts passed in replace the real ones in the
// context and must outlive this object.
void Program::createWindows(Prompts* prompts) {
    erori_ = std::make_unique<TErori>();
    prompts_ = std::make_unique<RealPrompts>(*erori_);
    ctx_.prompts = prompts ? prompts : prompts_.get();
    form1_ = std::make_unique<TForm1>();
    form3_ = std::make_unique<TForm3>(ctx_);
    form5_ = std::make_unique<TForm5>(form3_.get());
    contor_ = std::make_unique<TContor>();
    logView_ = std::make_unique<TLogView>(ctx_);
    form4_ = std::make_unique<TForm4>(ctx_, form3_.get(), contor_.get());
    perioada_ = std::make_unique<TPerioadaF>(ctx_, form3_.get());
    perioada_->setContor(contor_.get());
    cereri_ = std::make_unique<TCereriF>(ctx_, form3_.get(), contor_.get());
    selLuna_ = std::make_unique<TSelLuna>(ctx_, form3_.get());
    selEon_ = std::make_unique<TSelEON>(ctx_, form3_.get());
    rTrez_ = std::make_unique<TRTrez>(ctx_, cereri_->selectionDialog(), *contor_, form3_.get());
    plusAnexe_ = std::make_unique<TPlusAnexe>(ctx_, form3_.get());
    sugestii_ = std::make_unique<TSugestii>(ctx_, contor_.get(), form3_.get());
    netF_ = std::make_unique<TNetF>(ctx_, form3_.get());
    perSelect_ = std::make_unique<TPerSelect>(ctx_.ask(), form3_.get(), ctx_.today());
    form21_ = std::make_unique<TForm21>(ctx_, contor_.get(), form3_.get());
    exitSaves_ = std::make_unique<ExitSaves>(ctx_, contor_.get());
}

void Program::connectWindows() {
    form3_->setPasswordDialog([this] { return form5_->ask(); });
    form3_->setHandler(QStringLiteral("Istoricmodificaridate1"), [this] { logView_->showHistory(); });
    form3_->setAdministrationWindow(form4_.get());
    form3_->setHandler(QStringLiteral("MBut1"), [this] { perioada_->execute(); }); // also F1
    form3_->setHandler(QStringLiteral("MBut2"), [this] { cereri_->execute(); });
    form3_->setHandler(QStringLiteral("Condicadesugestii1"), [this] { sugestii_->execute(); });
    form3_->setHandler(QStringLiteral("ExportDateANPISXML1"),
                       [this] { exports::exportAnpis(ctx_, *contor_); });
    form3_->setHandler(QStringLiteral("FormularulF2201ANAFXML1"),
                       [this] { exports::exportF2201(ctx_, *contor_); });
    form3_->setHandler(QStringLiteral("Directiamuncii1"),
                       [this] { exports::reportAjpis(ctx_, *perSelect_, *contor_); });
    form3_->setHandler(QStringLiteral("SaveB"), [this] {
        if (form21_->execute()) form3_->closeWithoutQuestions(); // restored: start again
    });
    form3_->setExitSaves([this] { return exitSaves_->ask(); }, [this] { exitSaves_->run(); });
    const auto remoteCopy = [this](const QString& fileToSend) { netF_->execute(fileToSend); };
    form21_->setRemoteCopy(remoteCopy);
    exitSaves_->setRemoteCopy(remoteCopy);
    // A fetched save is restored through the copy window's static function, with the shared
    // progress window, without opening form21_.
    netF_->setRestore(
        [this](const QString& save) { return TForm21::restoreFrom(ctx_, contor_.get(), save); });
    // a save fetched from the server replaced the data set: the program ends without the exit questions
    netF_->setEndProgram([this] { form3_->closeWithoutQuestions(); });
    connectReports();
}

// The monthly reports of the menus "Liste/ Formulare" and "Utilitare".
void Program::connectReports() {
    using namespace reportactions;
    form3_->setHandler(QStringLiteral("RapFurnAJPISB"), [this] { supplierReport(ctx_, *contor_); });
    form3_->setHandler(QStringLiteral("FormatEOnGazTgMures1"),
                       [this] { eonReport(ctx_, *selEon_, *contor_); });
    form3_->setHandler(QStringLiteral("RaportTrezorerie1"), [this] {
        // incomplete settings lead to the administration window instead
        if (!settingsAllowReports(ctx_)) {
            form3_->administrare();
            return;
        }
        rTrez_->execute();
    });
    form3_->setHandler(QStringLiteral("Listapersoanelorsivarsta1"), [this] { personsList(ctx_); });
    form3_->setHandler(QStringLiteral("Situatiamembrilor1"), [this] { membersSituation(ctx_); });
    form3_->setHandler(QStringLiteral("Controlbazatpeprofilulderisc1"), [this] {
        // Called by the report when it needs a month; nullopt says that the clerk chose none. The
        // month goes out as a number here, while bacauReport below gets its name in the same
        // field.
        controlList(ctx_, [this]() -> std::optional<ChosenMonth> {
            if (!selLuna_->choose(true, false)) return std::nullopt;
            return ChosenMonth{selLuna_->monthNumber(), selLuna_->year()};
        });
    });
    form3_->setHandler(QStringLiteral("RaportAJPISBACAU1"), [this] {
        bacauReport(ctx_, *contor_, [this]() -> std::optional<ChosenMonth> {
            if (!selLuna_->choose(true, true)) return std::nullopt;
            return ChosenMonth{selLuna_->monthName(), selLuna_->year()};
        });
    });
    form3_->setHandler(QStringLiteral("Anexa231"), [this] { plusAnexe_->execute(23); });
    form3_->setHandler(QStringLiteral("Anexa241"), [this] { plusAnexe_->execute(24); });
}

void Program::startUp() {
    StartUpOptions options = StartUpOptions::forProgram(programFolder_, programPath_, arguments_);
    options.openSave = [this](AppContext& ctx, const QString& saveFile) {
        form3_->setStatusText(openingSaveStatus(saveFile));
        // Qt stacks override cursors, so this one needs its matching restore before the lambda
        // returns.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ContorProgress progress(*contor_);
        const bool opened = openSaveFile(ctx, saveFile, progress);
        QApplication::restoreOverrideCursor();
        return opened;
    };
    StartUp start(ctx_, std::move(options));
    const StartUp::Outcome outcome = start.run(*form1_);
    // endRequested_ can be set while start.run() works, so a sequence that would lead to the main
    // window may still have to stop here. Then finish() is called on this path, since the one
    // after showModal() is not reached.
    if (outcome != StartUp::Outcome::ShowMainWindow || endRequested_) {
        if (outcome == StartUp::Outcome::ShowMainWindow) start.finish();
        QApplication::exit(start.exitCode());
        return;
    }
    form3_->setWindowTitle(mainWindowCaption());
    form3_->setStatusText(start.statusNote().isEmpty()
                              ? workModeText(ctx_)
                              : workModeText(ctx_) + QStringLiteral("  ") + start.statusNote());
    form3_->refreshFromSettings();
    form1_->done();
    qCInfo(lcProgram, "main window: %s", qPrintable(mainWindowCaption()));
    // Set before showModal(), which blocks: the timer fires inside the modal loop, 300 ms on, with
    // the main window shown. Closing that window afterwards lets showModal() return and the
    // program end.
    if (tour_.isOn())
        QTimer::singleShot(300, form3_.get(), [this] {
            tour_.run();
            form3_->closeWithoutQuestions();
        });
    form3_->showModal();
    start.finish();
    QApplication::exit(0);
}

// Calls the start-up sequence directly, without the single-instance claim, the termination signals
// or QApplication::exec(), so the exit code is simply returned. An outcome other than the main
// window returns before clerk is run.
int Program::runForTest(Prompts& prompts, StartUpOptions options, const std::function<void(TForm3&)>& clerk) {
    setUpApplication();
    createWindows(&prompts);
    connectWindows();
    StartUp start(ctx_, std::move(options));
    const StartUp::Outcome outcome = start.run(*form1_);
    if (outcome != StartUp::Outcome::ShowMainWindow) return start.exitCode();
    form3_->setWindowTitle(mainWindowCaption());
    form3_->setStatusText(workModeText(ctx_));
    form3_->refreshFromSettings();
    // clerk is copied into the timer and runs inside the loop of showModal(). That call returns
    // once the main window closes, so clerk has to bring the closing about.
    QTimer::singleShot(0, form3_.get(), [this, clerk] { clerk(*form3_); });
    form3_->showModal();
    start.finish();
    return 0;
}

void Program::endOnRequest() {
    endRequested_ = true;
    // windows opened over the main window go first, then the main window, as the clerk would
    // close them; during the start-up the sequence ends at its next step
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == form3_.get()) continue;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else if (auto* m = qobject_cast<QMenu*>(w))
            m->hide();
    }
    // form3_ is null until createWindows() has run, and this slot is connected earlier. The
    // closing is posted, so it happens after this handler has returned.
    if (form3_ && form3_->isVisible())
        QTimer::singleShot(0, form3_.get(), [this] { form3_->closeWithoutQuestions(); });
}

} // namespace fx
