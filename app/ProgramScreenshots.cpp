// The program's screenshot tour (FORNIXA_SCREENSHOTS, tools/screenshots): each window the program
// has, in the state a clerk first sees it, registered with one tour_.add(name, show[, putAway]).
// A new window adds its line here.

#include "app/Program.h"

#include "backup/ui/TEditPassF.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>

#include "app/widgets/BalloonHint.h"
#include "app/widgets/GridExportDialog.h"
#include "app/widgets/RealPrompts.h"
#include "backup/RegisterImport.h"
#include "backup/Restore.h"
#include "context/AppContext.h"
#include "register/Application.h"
#include "register/Members.h"
#include "register/SaveCheck.h"
#include "register/ui/TAdaugaF.h"
#include "register/ui/TAddCerereF.h"
#include "register/ui/TAddLuna.h"
#include "register/ui/TAddMembru.h"
#include "register/ui/TFNrLuni.h"
#include "register/ui/TNrCereriF.h"
#include "register/ui/TSelSupliment.h"
#include "reports/ExportCheck.h"
#include "reports/ui/TAlegeNrDisp.h"
#include "reports/ui/TTipStatF.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace fx {

// Only registers: each show function runs later, when the tour reaches its entry, and returns the
// widget to picture, or nullptr when the data for it is missing. The order counts, because some
// entries leave a window open or changed for those after them.
void Program::registerScreenshots() {
    tour_.add(QStringLiteral("TForm1"), [this] {
        form1_->setStep(StartUp::kCheckingStep);
        // Position 3 of 6 catches the start-up midway.
        form1_->bar().setMaximum(6);
        form1_->bar().setPosition(3);
        form1_->show();
        return form1_.get();
    });
    // The main window is already visible, and the empty put-away leaves it open for the menus and
    // the balloon that are placed on it.
    tour_.add(
        QStringLiteral("TForm3"), [this] { return form3_.get(); }, [](QWidget*) {});
    tour_.add(QStringLiteral("TForm5"), [this] {
        form5_->show();
        return form5_.get();
    });
    tour_.add(
        QStringLiteral("TForm3-deblocat"),
        [this] {
            // Nothing here locks the window again, so the plain TForm3 picture has to be
            // registered before this one.
            form3_->unlock();
            return form3_.get();
        },
        [](QWidget*) {});
    // Each lambda keeps its own copy of the menu pointer, and the entry takes its name from the
    // menu's object name.
    for (QMenu* menu : {form3_->popupMenu1(), form3_->popupMenu2()}) {
        tour_.add(menu->objectName(), [this, menu] {
            const QString button =
                menu == form3_->popupMenu1() ? QStringLiteral("MBut3") : QStringLiteral("MBut4");
            auto* b = form3_->findChild<QWidget*>(button);
            // The point is the button's lower left corner: a button 40 pixels high at (100, 200)
            // on the screen opens its menu at (100, 240). popup() returns at once, where exec()
            // would hold the tour until the menu closed. The button is found by object name
            // without a null check, so a renamed button must be renamed here too.
            menu->popup(b->mapToGlobal(QPoint(0, b->height())));
            return menu;
        });
    }
    tour_.add(
        QStringLiteral("TLogView"),
        [this]() -> QWidget* {
            // A failed load gives no picture, and the window is not shown.
            if (!logView_->loadRows()) return nullptr;
            logView_->show();
            return logView_.get();
        },
        [this](QWidget*) {
            // The rows are dropped as well, so the window does not keep the log loaded for the
            // picture.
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
    // the month choosers, each opened as the clerk opens it
    tour_.addModal(QStringLiteral("TAdaugaF"), [this] {
        // The call lasts until the dialog is answered, so the function returns no widget, unlike
        // those given to add(). The dialog is looked up among the children of its window; if it is
        // not there, nothing opens.
        if (auto* d = perioada_->findChild<TAdaugaF*>()) d->ask();
    });
    tour_.addModal(QStringLiteral("TAddLuna"), [this] {
        if (auto* d = cereri_->findChild<TAddLuna*>()) d->choose(QStringLiteral("Adaugare cereri din luna"));
    });
    tour_.addModal(QStringLiteral("TSelLuna"), [this] { selLuna_->choose(false, false); });
    // The same arguments as in the handler of RaportAJPISBACAU1, so this is the chooser as that
    // report opens it.
    tour_.addModal(QStringLiteral("TSelLuna-an"), [this] { selLuna_->choose(true, true); });
    tour_.add(
        QStringLiteral("TForm4-ModeleB"),
        [this]() -> QWidget* {
            // The picture is of the menu, but the menu hangs from a button, so its window has to
            // be filled and shown first.
            form4_->showRecord(ctx_.settings);
            form4_->show();
            auto* b = form4_->findChild<QPushButton*>(QStringLiteral("ModeleB"));
            b->menu()->popup(b->mapToGlobal(QPoint(0, b->height())));
            return b->menu();
        },
        [this](QWidget* w) {
            // The tour hands back only the menu it was given. The window underneath must be hidden
            // here, or it would stay open behind the following pictures.
            w->hide();
            form4_->hide();
        });
    tour_.add(
        QStringLiteral("ImportMenu"),
        [this]() -> QWidget* {
            perioada_->loadMonths();
            perioada_->show();
            auto* b = perioada_->findChild<QPushButton*>(QStringLiteral("ImportB"));
            b->menu()->popup(b->mapToGlobal(QPoint(0, b->height())));
            return b->menu();
        },
        [this](QWidget* w) {
            w->hide();
            perioada_->hide();
        });
    // the questions and messages of the copy window and the imports, as the clerk reads them
    const std::pair<const char*, std::tuple<QString, QString, int, int>> messages[] = {
        {"TErori-incarcare", {kLoadTitle, kLoadQuestion, button::Yes | button::No, kind::Warning}},
        {"TErori-restaurare", {QStringLiteral("Informatie"), kRestoredText, button::Ok, kind::Information}},
        {"TErori-import",
         {importTexts(ImportSource::Vmg).doneTitle, kImportedText, button::Ok, kind::Information}},
        {"TErori-import-defect",
         {importTexts(ImportSource::Asf).title, kNoCaseText, button::Ok, kind::Error}},
        {"TErori-confirmare",
         {kApplicantInMonthTitle, kApplicantInMonthText, button::Yes | button::No, kind::Confirmation}},
    };
    // The tuple is captured by copy, because the table is a local of this function and is gone
    // when the tour runs.
    for (const auto& [name, m] : messages)
        tour_.add(QString::fromLatin1(name), [this, m] {
            const auto& [title, text, buttons, kindOf] = m;
            // One message window serves every entry of the table, so its title, text, buttons and
            // kind are set anew before it is shown.
            erori_->prepare(title, text, buttons, kindOf);
            erori_->show();
            return erori_.get();
        });
    // the period of "Raport AJPIS"
    tour_.add(QStringLiteral("TPerSelect"), [this] {
        perSelect_->show();
        return perSelect_.get();
    });
    // The list entries end by hiding the application list, and the report entries after them open
    // dialogs that belong to it on their own.
    registerListScreenshots();
    registerReportScreenshots();
    // the add/modify window and its two dialogs, on an application of the working month with its
    // household and supplements (made for the tour; the application list holds the program's own)
    auto addCerere = std::make_shared<std::unique_ptr<TAddCerereF>>();
    // Makes the window at its first use and gives the same one to the entries below. The shared
    // holder lives inside the tour's lambdas, and tour_ is declared before the windows, so it is
    // destroyed after form3_. With form3_ as parent, the window would already have been deleted by
    // then and would be deleted twice.
    auto window = [this, addCerere]() -> TAddCerereF& {
        // owned here, not by the main window
        if (!*addCerere) *addCerere = std::make_unique<TAddCerereF>(ctx_);
        return **addCerere;
    };
    // Looked up when a picture is taken, not when it is registered. A result of zero or less means
    // that the working month offers no suitable application.
    auto sample = [this] { return fullApplicationOf(*ctx_.db, ctx_.workingMonthCode()); };
    // The cast is unchecked, so this may serve only entries whose show function returns a QDialog.
    auto putAway = [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    tour_.add(
        QStringLiteral("TAddCerereF"),
        [window]() -> QWidget* {
            TAddCerereF& w = window();
            // Zero opens the window for a new application; the next entry passes the number of an
            // existing one.
            return w.showForPicture(0) ? &w : nullptr;
        },
        putAway);
    tour_.add(
        QStringLiteral("TAddCerereF-modificare"),
        [window, sample]() -> QWidget* {
            TAddCerereF& w = window();
            const qint64 n = sample();
            // Without the test for n > 0, a month with no sample would pass 0 and picture the
            // empty add window under the name of the modify one.
            return n > 0 && w.showForPicture(n) ? &w : nullptr;
        },
        putAway);
    tour_.add(
        QStringLiteral("TAddMembru"),
        [this, window, sample]() -> QWidget* {
            // The member dialog belongs to the add window, which is made here if no earlier entry
            // has done so.
            TAddMembru& m = window().memberDialog();
            const QList<Member> ms = membersOf(*ctx_.db, QStringLiteral("Oameni"), sample());
            // last() may not be called on an empty list, so the entry gives up first.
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
                // The electricity supplement shows the application's own values, and its flag is
                // true when the stored amount equals indE2: with indE2 at 70, an amount of 70
                // gives true and 50 gives false. The thermal one takes only the person from the
                // application; supplier and client code are sample texts.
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
                // A missing label costs only the title; the dialog is shown all the same.
                if (auto* title = s.findChild<QLabel*>(QStringLiteral("TitluC")))
                    title->setText(electricity ? QStringLiteral("Supliment Electrica")
                                               : QStringLiteral("Supliment Termica"));
                s.show();
                return &s;
            },
            putAway);
    }
    registerNetworkScreenshots();
    tour_.add(QStringLiteral("TErori"), [this] {
        erori_->prepare(QStringLiteral("Raport AJPIS"),
                        QStringLiteral("\rCompletati la Administrare denumirea UAT!"), button::Ok,
                        kind::Error);
        erori_->show();
        return erori_.get();
    });
    // the check before sending after an export, with more applications than the message names
    tour_.add(QStringLiteral("TErori-verificare"), [this] {
        QList<ExportProblem> problems;
        // The count follows the message's own limit: a limit of 10 would give 14 problems,
        // numbered 101 to 114. Odd i takes the first text and even i the second, so both kinds
        // appear among the numbers named.
        for (int i = 1; i <= ExportCheckMessage::kNumbers + 4; ++i)
            problems.append(
                {100 + i, i % 2
                              ? QStringLiteral("CNP gresit la membrul POPESCU MARIA-MAGDALENA: 2850315120019")
                              : QStringLiteral("are 3 membri in lista si 4 in cerere")});
        erori_->prepare(ExportCheckMessage::title(), ExportCheckMessage::text(problems), button::Ok,
                        kind::Information);
        erori_->show();
        return erori_.get();
    });
    // a refused input, as the balloon reports it at its field
    tour_.add(
        QStringLiteral("Balloon"),
        [this]() -> QWidget* {
            // showAt() returns the balloon it made, which the put-away then closes. The balloon
            // points at a button of the main window, one more reason to keep that window open.
            return BalloonHint::showAt(QStringLiteral("CNP-ul solicitantului nu este corect!"),
                                       form3_->findChild<QWidget*>(QStringLiteral("MBut2")));
        },
        [](QWidget* w) { w->close(); });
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
            // Loads the list and, through the empty put-away, leaves it open. The entries after it
            // scroll this window or open dialogs over it, and the last one puts it away, so they
            // must keep their order.
            cereri_->prepare();
            cereri_->showMaximized();
            return cereri_.get();
        },
        [](QWidget*) {});
    // the right half of the grid with the other bands
    tour_.add(
        QStringLiteral("TCereriF-dreapta"),
        [this] {
            // The maximum depends on the laid-out width, so it is read with the list already on
            // screen. The put-away scrolls back to the left for the next entries.
            QScrollBar* bar = cereri_->grid()->horizontalScrollBar();
            bar->setValue(bar->maximum());
            return cereri_.get();
        },
        [this](QWidget*) { cereri_->grid()->horizontalScrollBar()->setValue(0); });
    tour_.add(QStringLiteral("TNrCereriF"), [this] {
        auto& d = cereri_->dateDialog();
        // Clears what an earlier opening may have left in the dialog.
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
            // Ends what prepare() began in the TCereriF entry, then hides the list. An entry that
            // needs the open list has to be registered before this one.
            cereri_->finish();
            cereri_->hide();
        });
}

// The dialogs of the monthly reports, as the clerk opens them.
void Program::registerReportScreenshots() {
    auto putAway = [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    auto showDialog = [](QDialog& d) {
        // The size is fitted after the entry has prepared the dialog, so it suits the contents
        // just filled in.
        d.adjustSize();
        d.show();
        return &d;
    };
    tour_.add(
        QStringLiteral("TTipStatF"),
        [this, showDialog] {
            // This is the dialog object that rTrez_ was also given in createWindows().
            TTipStatF& d = cereri_->selectionDialog();
            d.prepare(true);
            return showDialog(d);
        },
        putAway);
    tour_.add(
        QStringLiteral("TAlegeNrDisp"),
        [this, showDialog] {
            TAlegeNrDisp& d = cereri_->singleDecisionDialog();
            d.prepare();
            return showDialog(d);
        },
        putAway);
    tour_.add(
        QStringLiteral("TRTrez"),
        [this, showDialog] {
            rTrez_->prepare();
            return showDialog(*rTrez_);
        },
        putAway);
    tour_.add(
        QStringLiteral("TSelEON"),
        [this, showDialog] {
            selEon_->prepare();
            return showDialog(*selEon_);
        },
        putAway);
    tour_.add(
        QStringLiteral("TPlusAnexe"),
        [this, showDialog] {
            // The same number as the menu item Anexa231 passes; the window serves annex 24 as
            // well, which has no entry of its own.
            plusAnexe_->prepare(23);
            return showDialog(*plusAnexe_);
        },
        putAway);
}

// The remote copy in each of its states, its password dialog, and the suggestion sender.
void Program::registerNetworkScreenshots() {
    auto putAway = [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    // panels has one character for each panel, counted from zero, and goes to setPanels() as it
    // stands. The same characters decide below which sample data is filled in.
    const struct {
        const char* name;
        const char* panels;
        bool progress;
    } states[] = {{"TNetF", "10000", false},
                  {"TNetF-cod", "01100", false},
                  {"TNetF-cont", "00110", false},
                  {"TNetF-lista", "00101", false},
                  {"TNetF-transfer", "00110", true}};
    for (const auto& st : states) {
        // st is copied, since the table is local. Its pointers stay valid because they lead to
        // string literals, which last as long as the program.
        tour_.add(
            QString::fromLatin1(st.name),
            [this, st]() -> QWidget* {
                netF_->prepare();
                // "00101" has a 1 at places 2 and 4, so it gets both the address and the list
                // rows; "10000" gets neither.
                if (st.panels[1] == '1' || st.panels[2] == '1') {
                    netF_->findChild<QLineEdit*>(QStringLiteral("Email"))
                        ->setText(QStringLiteral("primaria@valea.ro"));
                    netF_->findChild<QLabel*>(QStringLiteral("EmailL"))
                        ->setText(QStringLiteral("primaria@valea.ro"));
                    netF_->findChild<QLabel*>(QStringLiteral("DataL"))->setText(QStringLiteral("12.10.2025"));
                }
                if (st.panels[4] == '1') {
                    QStandardItemModel* m = netF_->listModel();
                    const char* rows[][3] = {{"03.11.2026", "16:02:11", "Salvare la inchiderea programului."},
                                             {"18.11.2026", "09:41:57", "Inainte de raportul AJPIS"},
                                             {"20.11.2026", "10:05:03", "***"}};
                    // The model takes ownership of the items, so they are not deleted here.
                    for (const auto& r : rows)
                        m->appendRow({new QStandardItem(QString::fromLatin1(r[0])),
                                      new QStandardItem(QString::fromLatin1(r[1])),
                                      new QStandardItem(QString::fromLatin1(r[2]))});
                    // Rows count from zero, so this selects the second one, which must exist by
                    // now.
                    netF_->grid()->selectRow(1);
                }
                netF_->setPanels(QString::fromLatin1(st.panels));
                if (st.progress) netF_->showTransferForPicture(QStringLiteral("Primesc raspunsul..."), 60);
                netF_->show();
                return netF_.get();
            },
            [](QWidget* w) {
                auto* n = static_cast<TNetF*>(w);
                // The states share one netF_, so the sample rows must go before another entry
                // shows it. removeRows() keeps the column headings, which clear() would remove
                // too. Hiding the transfer is done for every state, though only the last one shows
                // it.
                n->listModel()->removeRows(0, n->listModel()->rowCount());
                n->hideTransferForPicture();
                n->reject();
            });
    }
    tour_.add(
        QStringLiteral("TEditPassF"),
        [this] {
            // The dialog belongs to netF_, which is not shown for this picture.
            TEditPassF& d = netF_->passwordDialog();
            d.passN()->setText(QStringLiteral("PAROLANOUA"));
            d.show();
            return &d;
        },
        putAway);
    tour_.add(
        QStringLiteral("TSugestii"),
        [this] {
            sugestii_->prepare();
            // The fields are found by object name and used without a null check, so renaming one
            // in the window means renaming it here.
            sugestii_->findChild<QLineEdit*>(QStringLiteral("nume"))->setText(QStringLiteral("Ana Popescu"));
            sugestii_->findChild<QLineEdit*>(QStringLiteral("telefon_fax"))
                ->setText(QStringLiteral("0722123456"));
            sugestii_->findChild<QLineEdit*>(QStringLiteral("mail"))
                ->setText(QStringLiteral("asistenta@valea.ro"));
            sugestii_->findChild<QPlainTextEdit*>(QStringLiteral("produs"))
                ->setPlainText(
                    QStringLiteral("As dori ca lista cererilor sa poata fi sortata\ndupa data depunerii."));
            sugestii_->show();
            return sugestii_.get();
        },
        putAway);
    registerDialogScreenshots();
}

// Qt's own dialogs as the program opens them, in its Romanian: the file dialogs (to open an annex,
// to save a list), the folder dialog of the reports, and a date picker's calendar.
void Program::registerDialogScreenshots() {
    // Keeps the dialogs alive after their show functions return, since they are made without a
    // parent and the tour gets only a plain pointer. They are freed when the tour's lambdas are.
    auto dialogs = std::make_shared<std::vector<std::unique_ptr<QDialog>>>();
    const auto fileDialog = [this, dialogs](FileDialogKind kind, const QString& caption,
                                            const QString& filter) {
        // Caption and filter arrive as references to temporaries. Capturing by copy stores the
        // strings themselves, so they are still there when the tour calls the function.
        return [=, this]() -> QWidget* {
            dialogs->push_back(RealPrompts::fileDialog(nullptr, kind, caption, ctx_.folders.data, filter));
            QDialog& d = *dialogs->back();
            // A fixed size keeps the pictures alike, whatever size Qt would have chosen.
            d.resize(760, 460);
            d.show();
            return &d;
        };
    };
    const auto close = [](QWidget* w) { w->close(); };
    tour_.add(QStringLiteral("DialogFisier"),
              fileDialog(FileDialogKind::Open, QStringLiteral("Alege o Anexa"),
                         QStringLiteral("Anexa Excel (*.xls)")),
              close);
    tour_.add(QStringLiteral("DialogFisier-salvare"),
              fileDialog(FileDialogKind::Save, kGridExportTitle,
                         QStringLiteral("Fisiere Excel (*.xls);;Toate fisierele (*)")),
              close);
    tour_.add(
        QStringLiteral("DialogDirector"),
        fileDialog(FileDialogKind::Folder, QStringLiteral("Alegeti directorul unde punem Raportul"), {}),
        close);
    tour_.add(
        QStringLiteral("Calendar"),
        [this]() -> QWidget* {
            rTrez_->prepare();
            rTrez_->show();
            // the calendar opens as the clerk opens it, by a click on the field's arrow
            QDateEdit* date = rTrez_->DataVirarii;
            // Eight pixels in from the right edge, at half height, falls on the arrow: a field 120
            // by 24 is pressed at (112, 12).
            const QPointF arrow(date->width() - 8, date->height() / 2);
            QMouseEvent press(QEvent::MouseButtonPress, arrow, date->mapToGlobal(arrow), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            // sendEvent() delivers the press before it returns, so the calendar can be asked for
            // on the next line. If no popup has opened, the entry returns null.
            QApplication::sendEvent(date, &press);
            return QApplication::activePopupWidget();
        },
        [this](QWidget* w) {
            // The tour knows only the calendar, so the window below it is closed here as well,
            // after its popup.
            w->close();
            rTrez_->reject();
        });
}

} // namespace fx
