#include "app/Program.h"

#include "app/ContorProgress.h"
#include "app/GridExportDialog.h"
#include "app/core/AppContext.h"
#include "backup/SaveFileMode.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "register/Members.h"
#include "register/ui/TAddCerereF.h"
#include "register/ui/TAddMembru.h"
#include "register/ui/TFNrLuni.h"
#include "register/ui/TNrCereriF.h"
#include "register/ui/TSelSupliment.h"
#include "store/ProgramConstants.h"
#include "store/sql/Database.h"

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
Q_LOGGING_CATEGORY(lcProgram, "fornixa.program", QtWarningMsg)
}

Program::Program(AppContext& ctx, QString programFolder, QString programPath, QStringList arguments)
    : ctx_(ctx), programFolder_(std::move(programFolder)), programPath_(std::move(programPath)),
      arguments_(std::move(arguments)), tour_(ScreenshotTour::folderFromEnvironment()) {}

Program::~Program() {
    ctx_.prompts = nullptr;
}

QString Program::programFolderOf(const QString& applicationDir) {
    const QString override = qEnvironmentVariable("FORNIXA_PROGRAM_DIR");
    return QDir::cleanPath(override.isEmpty() ? applicationDir : QDir(override).absolutePath());
}

int Program::run() {
    QApplication::setApplicationName(program::kTitle);
    QApplication::setApplicationDisplayName(program::kDisplayName);
    QApplication::setQuitOnLastWindowClosed(false);

    platform::SingleInstance instance(program::kTitle);
    if (!instance.claim()) {
        // another copy runs: it comes forward, this one ends without showing anything
        const bool asked = instance.askFirstToComeForward();
        qCInfo(lcProgram, "another copy is running; asked it to come forward: %s", asked ? "yes" : "no");
        return 0;
    }
    platform::TerminationSignals termination;
    connect(&termination, &platform::TerminationSignals::requested, this, &Program::endOnRequest);

    // hints stay five seconds, on white
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, Qt::white);
    tip.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tip);

    createWindows();
    connectWindows();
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
    connect(form1_.get(), &TForm1::started, this, &Program::startUp, Qt::QueuedConnection);
    form1_->show();
    return QApplication::exec();
}

void Program::createWindows() {
    erori_ = std::make_unique<TErori>();
    prompts_ = std::make_unique<RealPrompts>(*erori_);
    ctx_.prompts = prompts_.get();
    form1_ = std::make_unique<TForm1>();
    form3_ = std::make_unique<TForm3>(ctx_);
    form5_ = std::make_unique<TForm5>(form3_.get());
    contor_ = std::make_unique<TContor>();
    logView_ = std::make_unique<TLogView>(ctx_);
    form4_ = std::make_unique<TForm4>(ctx_, form3_.get(), contor_.get());
    perioada_ = std::make_unique<TPerioadaF>(ctx_, form3_.get());
    cereri_ = std::make_unique<TCereriF>(ctx_, form3_.get(), contor_.get());
    form21_ = std::make_unique<TForm21>(ctx_, contor_.get(), form3_.get());
    exitSaves_ = std::make_unique<ExitSaves>(ctx_, contor_.get());
}

void Program::connectWindows() {
    form3_->setPasswordDialog([this] { return form5_->ask(); });
    form3_->setHandler(QStringLiteral("Istoricmodificaridate1"), [this] { logView_->showHistory(); });
    form3_->setAdministrationWindow(form4_.get());
    form3_->setHandler(QStringLiteral("MBut1"), [this] { perioada_->execute(); }); // also F1
    form3_->setHandler(QStringLiteral("MBut2"), [this] { cereri_->execute(); });
    form3_->setHandler(QStringLiteral("SaveB"), [this] {
        if (form21_->execute()) form3_->closeWithoutQuestions(); // restored: start again
    });
    form3_->setExitSaves([this] { return exitSaves_->ask(); }, [this] { exitSaves_->run(); });
}

void Program::startUp() {
    StartUpOptions options = StartUpOptions::forProgram(programFolder_, programPath_, arguments_);
    options.openSave = [this](AppContext& ctx, const QString& saveFile) {
        form3_->setStatusText(openingSaveStatus(saveFile));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ContorProgress progress(*contor_);
        const bool opened = openSaveFile(ctx, saveFile, progress);
        QApplication::restoreOverrideCursor();
        return opened;
    };
    StartUp start(ctx_, std::move(options));
    const StartUp::Outcome outcome = start.run(*form1_);
    if (outcome != StartUp::Outcome::ShowMainWindow || endRequested_) {
        if (outcome == StartUp::Outcome::ShowMainWindow) start.finish();
        QApplication::exit(start.exitCode());
        return;
    }
    form3_->setWindowTitle(mainWindowCaption());
    form3_->setStatusText(workModeText(ctx_));
    form3_->refreshFromSettings();
    form1_->done();
    qCInfo(lcProgram, "main window: %s", qPrintable(mainWindowCaption()));
    if (tour_.isOn())
        QTimer::singleShot(300, form3_.get(), [this] {
            tour_.run();
            form3_->closeWithoutQuestions();
        });
    form3_->showModal();
    start.finish();
    QApplication::exit(0);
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
    if (form3_ && form3_->isVisible())
        QTimer::singleShot(0, form3_.get(), [this] { form3_->closeWithoutQuestions(); });
}

void Program::registerScreenshots() {
    tour_.add(QStringLiteral("TForm1"), [this] {
        form1_->setStep(StartUp::kCheckingStep);
        form1_->bar().setMaximum(6);
        form1_->bar().setPosition(3);
        form1_->show();
        return form1_.get();
    });
    tour_.add(
        QStringLiteral("TForm3"), [this] { return form3_.get(); }, [](QWidget*) {});
    tour_.add(QStringLiteral("TForm5"), [this] {
        form5_->show();
        return form5_.get();
    });
    tour_.add(
        QStringLiteral("TForm3-deblocat"),
        [this] {
            form3_->unlock();
            return form3_.get();
        },
        [](QWidget*) {});
    for (QMenu* menu : {form3_->popupMenu1(), form3_->popupMenu2()}) {
        tour_.add(menu->objectName(), [this, menu] {
            const QString button =
                menu == form3_->popupMenu1() ? QStringLiteral("MBut3") : QStringLiteral("MBut4");
            auto* b = form3_->findChild<QWidget*>(button);
            menu->popup(b->mapToGlobal(QPoint(0, b->height())));
            return menu;
        });
    }
    tour_.add(
        QStringLiteral("TLogView"),
        [this]() -> QWidget* {
            if (!logView_->loadRows()) return nullptr;
            logView_->show();
            return logView_.get();
        },
        [this](QWidget*) {
            logView_->hide();
            logView_->model().clear();
        });
    tour_.add(QStringLiteral("TForm4"), [this] {
        form4_->showRecord(ctx_.settings);
        form4_->show();
        return form4_.get();
    });
    tour_.add(QStringLiteral("TForm21"), [this] {
        form21_->show();
        return form21_.get();
    });
    tour_.add(QStringLiteral("TPerioadaF"), [this] {
        perioada_->loadMonths();
        perioada_->show();
        return perioada_.get();
    });
    registerListScreenshots();
    // the add/modify window and its two dialogs, on an application of the working month with its
    // household and supplements (made for the tour; the application list holds the program's own)
    auto addCerere = std::make_shared<std::unique_ptr<TAddCerereF>>();
    auto window = [this, addCerere]() -> TAddCerereF& {
        // owned here, not by the main window
        if (!*addCerere) *addCerere = std::make_unique<TAddCerereF>(ctx_);
        return **addCerere;
    };
    auto sample = [this]() -> qint64 {
        try {
            return ctx_.db
                ->scalar(QStringLiteral(
                             "SELECT c.NRCRT FROM Cereri c WHERE c.LUNACRT = ? AND c.SUMAE > 0 AND "
                             "c.FURNG <> '' AND (SELECT COUNT(*) FROM Oameni o WHERE o.NRCRT = c.NRCRT) "
                             ">= 3 LIMIT 1"),
                         {ctx_.workingMonthCode()})
                .toLongLong();
        } catch (const std::exception&) {
            return 0;
        }
    };
    auto putAway = [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    tour_.add(
        QStringLiteral("TAddCerereF"),
        [window]() -> QWidget* {
            TAddCerereF& w = window();
            return w.showForPicture(0) ? &w : nullptr;
        },
        putAway);
    tour_.add(
        QStringLiteral("TAddCerereF-modificare"),
        [window, sample]() -> QWidget* {
            TAddCerereF& w = window();
            const qint64 n = sample();
            return n > 0 && w.showForPicture(n) ? &w : nullptr;
        },
        putAway);
    tour_.add(
        QStringLiteral("TAddMembru"),
        [this, window, sample]() -> QWidget* {
            TAddMembru& m = window().memberDialog();
            const QList<Member> ms = membersOf(*ctx_.db, QStringLiteral("Oameni"), sample());
            if (ms.isEmpty()) return nullptr;
            m.setMember(ms.last());
            m.setWindowTitle(QStringLiteral("Modificare membru"));
            m.show();
            return &m;
        },
        putAway);
    for (const bool electricity : {true, false}) {
        tour_.add(
            electricity ? QStringLiteral("TSelSupliment-E") : QStringLiteral("TSelSupliment-T"),
            [this, window, sample, electricity]() -> QWidget* {
                TSelSupliment& s = window().supplementDialog();
                const std::optional<Application> a = loadApplication(*ctx_.db, sample());
                if (!a) return nullptr;
                s.prepare(electricity ? SupplementKind::Electricity : SupplementKind::Thermal);
                if (electricity)
                    s.setValues({a->tite, a->cnpe, a->furne, a->codcle, a->pode},
                                a->sumae == ctx_.settings.indE2);
                else
                    s.setValues({a->titg,
                                 a->cnpg,
                                 QStringLiteral("TERMOFICARE LOCALA SA"),
                                 QStringLiteral("T-1002"),
                                 {}},
                                false);
                if (auto* title = s.findChild<QLabel*>(QStringLiteral("TitluC")))
                    title->setText(electricity ? QStringLiteral("Supliment Electrica")
                                               : QStringLiteral("Supliment Termica"));
                s.show();
                return &s;
            },
            putAway);
    }
    tour_.add(QStringLiteral("TErori"), [this] {
        erori_->prepare(QStringLiteral("Raport AJPIS"),
                        QStringLiteral("\rCompletati la Administrare denumirea UAT!"), button::Ok,
                        kind::Error);
        erori_->show();
        return erori_.get();
    });
    tour_.add(QStringLiteral("TContor"), [this] {
        contor_->setText(QStringLiteral("Verific baza de date ..."));
        contor_->setMaximum(10);
        contor_->setPosition(4);
        contor_->show();
        return contor_.get();
    });
}

// The application list on the working month, and its dialogs as the clerk opens them over it.
void Program::registerListScreenshots() {
    tour_.add(
        QStringLiteral("TCereriF"),
        [this] {
            cereri_->prepare();
            cereri_->showMaximized();
            return cereri_.get();
        },
        [](QWidget*) {});
    // the right half of the grid with the other bands
    tour_.add(
        QStringLiteral("TCereriF-dreapta"),
        [this] {
            QScrollBar* bar = cereri_->grid()->horizontalScrollBar();
            bar->setValue(bar->maximum());
            return cereri_.get();
        },
        [this](QWidget*) { cereri_->grid()->horizontalScrollBar()->setValue(0); });
    tour_.add(QStringLiteral("TNrCereriF"), [this] {
        auto& d = cereri_->dateDialog();
        d.reset();
        d.show();
        return &d;
    });
    tour_.add(QStringLiteral("TFNrLuni"), [this] {
        auto& d = cereri_->monthsDialog();
        d.show();
        return &d;
    });
    tour_.add(QStringLiteral("ExportGrila"), [this] {
        auto& d = cereri_->exportDialog();
        d.show();
        return &d;
    });
    tour_.add(
        QStringLiteral("DispAp-meniu"),
        [this]() -> QWidget* {
            auto* b = cereri_->findChild<QPushButton*>(QStringLiteral("DispAp"));
            b->menu()->popup(b->mapToGlobal(QPoint(0, b->height())));
            return b->menu();
        },
        [this](QWidget* w) {
            w->hide();
            cereri_->finish();
            cereri_->hide();
        });
}

} // namespace fx
