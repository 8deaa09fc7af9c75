/*
 * Runs the window in which one application is typed, checked and turned into a record for the
 * caller to write. An opening goes through a begin method that resets or fills the controls, run()
 * with its modal loop, and an end method that lets the members table go. While it is open,
 * handlers keep the fields in step with sums_, electricity_ and thermal_, which hold the
 * supplement values that have no editable field here. The flags filling_ and copying_ tell those
 * handlers that the code, not the clerk, is changing a field. Saving reads the controls through
 * typedValues(), runs the checks, and leaves the cleaned record in collected_ and the answers
 * given in passed_.
 */
#include "register/ui/TAddCerereF.h"

#include "app/widgets/ComboLists.h"
#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/GuardedAction.h"
#include "app/widgets/ScreenFit.h"
#include "app/widgets/TCNPEdit.h"
#include "app/widgets/TNumericF.h"
#include "base/Error.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "register/DistinctValues.h"
#include "register/InputChecks.h"
#include "register/ReasonsFile.h"
#include "register/SaveCheck.h"
#include "register/ui/MembersPanel.h"
#include "register/ui/TAddCerereFUi.h"
#include "register/ui/TAddMembru.h"
#include "register/ui/TSelSupliment.h"
#include "store/CoreTables.h"
#include "store/Counters.h"
#include "store/ProgramFolders.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

namespace fx {

namespace {

// Section and keys under which endAdding() stores the month, year and period last used, and from
// which resetControls() proposes them again.
const QString kConstante = QStringLiteral("CONSTANTE");
const QString kLunaI = QStringLiteral("LunaI");
const QString kAnulI = QStringLiteral("AnulI");
const QString kPerI = QStringLiteral("PerI");
const QString kDefaultPeriod = QStringLiteral("5");
// An index counted from 0, as in the month list; it also replaces a remembered month that is no
// number or lies outside 0 to 11.
constexpr int kDefaultFirstMonth = 10; // November

// The year that puts the first month of aid (0 = January) at or before the working month: for the
// working month 12.2026 and for 01.2027 the aid proposed from November starts in 11.2026, never in
// the November still to come. Without a working month, the current year.
int proposedStartYear(int workingMonthCode, int firstMonth, int currentYear) {
    // Month codes count year * 12 + month from 0, as lunadec does. For 12.2026 that is 24323, less
    // 10 gives 24313, and the integer division by 12 gives 2026; for 01.2027 it is 24324, then
    // 24314, again 2026. For 10.2026 it is 24321, then 24311, which gives 2025.
    if (workingMonthCode <= 0) return currentYear;
    return (workingMonthCode - firstMonth) / 12;
}

// The signals of a control are held while the window sets it.
class Quiet {
public:
    // blockSignals() returns the earlier state, and the destructor puts that back instead of plain
    // false, so a Quiet inside another does not release the signals too early.
    explicit Quiet(QObject* o) : o_(o), was_(o->blockSignals(true)) {}
    ~Quiet() { o_->blockSignals(was_); }

private:
    QObject* o_;
    bool was_;
};

// RAII for a flag of the window.
class Raised {
public:
    // Restores the value found, not false, so that a nested use leaves the flag raised until the
    // outer one ends, also when an exception leaves the block.
    explicit Raised(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Raised() { flag_ = was_; }

private:
    bool& flag_;
    bool was_;
};

// The client code and the POD are typed with at most 20 characters, while the record keeps 40:
// a longer stored code is shown whole (the limit grows for this opening) rather than cut.
constexpr int kCodeLength = 20;
// The limit has to grow before setText(), because QLineEdit cuts the text to maxLength(). A stored
// code of 27 characters raises the limit to 27; resetControls() brings it back to kCodeLength.
void showStored(QLineEdit* edit, const QString& text) {
    if (text.size() > edit->maxLength()) edit->setMaxLength(int(text.size()));
    edit->setText(text);
}

// For display only: the amounts that go into the record come from sums_, never from these texts
// read back.
QString amountText(double amount) {
    return QString::number(shownAmount(amount));
}

// Cuts toward zero without rounding: 3.9 gives 3.
int wholeNumber(const TNumericF* n) {
    return int(std::trunc(n->value()));
}

// One rule for three places that must agree: whether the reason field is visible, what the checks
// are told, and whether the reason goes into the record.
bool reasonShownFor(const QString& status) {
    return status == QLatin1String("INCETAT") || status == QLatin1String("RESPINS");
}

} // namespace

// The first date and status are set before the signals are connected, so statusChanged() is called
// by hand to bring the visible fields in line with the status.
TAddCerereF::TAddCerereF(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), ui_(std::make_unique<Ui>(ctx)) {
    setObjectName(QStringLiteral("TAddCerereF"));
    setWindowTitle(QStringLiteral("Adauga/Modifica Cerere"));
    setModal(true);

    Ui& u = *ui_;
    // Both dialogs get their look-ups as functions, which ask for the working month and the
    // current number when they are called. The window can thus be reused for another application
    // without building them again.
    u.membru = new TAddMembru(
        ui_->prompts,
        [this](const QString& cnp, qint64 exceptNrom) {
            return memberCodeInUse(*ctx_.db, ctx_.workingMonthCode(), cnp, exceptNrom);
        },
        this);
    u.supliment = new TSelSupliment(
        ui_->prompts,
        [this](SupplementKind kind, const SupplementData& d) {
            return supplementCodesInUse(*ctx_.db, ctx_.workingMonthCode(), currentNumber(), kind, d);
        },
        [this](SupplementKind kind) {
            return distinctValues(*ctx_.db, QStringLiteral("Cereri"), {},
                                  kind == SupplementKind::Electricity ? QStringLiteral("FURNE")
                                                                      : QStringLiteral("FURNT"));
        },
        this);
    buildControls();
    buildLayout();

    u.dataCereD->setDate(ctx_.today());
    u.statutD->setCurrentIndex(0);
    statusChanged();

    u.members->applicant = [this] { return std::pair{ui_->subSemn->text(), ui_->cnpSol->text()}; };
    connect(u.members, &MembersPanel::membersChanged, this, &TAddCerereF::recount);
    connect(u.members->actualizare(), &QCheckBox::clicked, this, &TAddCerereF::recount);
    connect(u.cnpSol, &QLineEdit::textChanged, this, &TAddCerereF::applicantCodeChanged);
    // The holder's name follows the applicant's as typed. While a record is filled in or an
    // earlier one copied it must not, or a holder who differs from the applicant would be
    // overwritten.
    connect(u.subSemn, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!filling_ && !copying_) ui_->titG->setText(text);
    });
    connect(u.statutD, &QComboBox::currentIndexChanged, this, &TAddCerereF::statusChanged);
    // clicked() is emitted for the clerk's click but not for setChecked(). So fillFrom() can tick
    // the boxes without replacing the stored amounts by the current ones, and code that does want
    // the amount has to set it or call the handler itself.
    connect(u.supG, &QCheckBox::clicked, this, &TAddCerereF::supplementGasClicked);
    connect(u.supL, &QCheckBox::clicked, this, &TAddCerereF::supplementSolidClicked);
    connect(u.supTB, &QPushButton::clicked, this, &TAddCerereF::thermalClicked);
    connect(u.subEB, &QPushButton::clicked, this, &TAddCerereF::electricClicked);
    connect(u.bitBtn1, &QPushButton::clicked, this, &TAddCerereF::saveClicked);
    connect(u.bitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Enter moves on from every field
    QList<QWidget*> fields;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            fields << w;
    }
    new EnterMovesOn(this, fields);
    resize(sizeOnScreen(*this, {1320, 660}));
}

// Defined here, where Ui is a complete type, which unique_ptr needs in order to delete it.
TAddCerereF::~TAddCerereF() = default;

TAddMembru& TAddCerereF::memberDialog() {
    return *ui_->membru;
}
TSelSupliment& TAddCerereF::supplementDialog() {
    return *ui_->supliment;
}
// Still set after endAdding(), which only detaches the table: resumeAfterFailedWrite() needs the
// path to attach the same file again. Empty while modifying.
QString TAddCerereF::scratchMembersPath() const {
    return scratchPath_;
}
// While adding, the members and checks work under kNewApplication, since the record has no number
// of its own yet.
qint64 TAddCerereF::currentNumber() const {
    return adding_ ? kNewApplication : stored_.nrcrt;
}

// Finds the field a finding names, for the balloon to point at. A name that is not found gives the
// window itself, so the result is never null; that is also why the const has to be cast away.
QWidget* TAddCerereF::control(const QString& name) const {
    // the window's own control, not one of the dialogs it holds
    for (QWidget* w : findChildren<QWidget*>(name))
        if (w->window() == this) return w;
    return const_cast<TAddCerereF*>(this);
}

// ---------------------------------------------------------------- opening

bool TAddCerereF::addApplication() {
    // When opening fails the beginning has already told the clerk and cleaned up, so the matching
    // end method must not run.
    if (!beginAdding()) return false;
    run();
    endAdding();
    return saved_;
}

bool TAddCerereF::modifyApplication(qint64 nrcrt) {
    if (!beginModifying(nrcrt)) return false;
    run();
    endModifying();
    return saved_;
}

// Opens the window again on the values still in its controls, hence no resetControls() and no
// fillFrom(). saved_ has to fall first, otherwise application() would go on returning the record
// collected the time before.
bool TAddCerereF::resumeAfterFailedWrite() {
    saved_ = false;
    // endAdding() detached the scratch table, so it is attached again and shown before the window
    // runs. An empty path means the opening never got its table, and there is nothing to resume.
    if (adding_) {
        // the scratch table of the members typed is still on disk: take it up again
        if (scratchPath_.isEmpty() ||
            !runGuarded(ctx_.ask(), [&] { scratchTable_ = attachScratchMembers(*ctx_.db, scratchPath_); }))
            return false;
        ui_->members->showMembers(scratchTable_, kNewApplication);
        run();
        endAdding();
    } else {
        run();
        storeActualizare();
    }
    return saved_;
}

// A number above 0 opens that application, any other the window for a new one. show() returns at
// once, unlike exec(), so neither the result of a save nor an end method is waited for.
bool TAddCerereF::showForPicture(qint64 nrcrt) {
    if (!(nrcrt > 0 ? beginModifying(nrcrt) : beginAdding())) return false;
    show();
    return true;
}

bool TAddCerereF::beginAdding() {
    adding_ = true;
    setWindowTitle(QStringLiteral("Adaugare Cerere"));
    saved_ = false;
    // typedValues() takes nrDisp and dataDisp from stored_, so it must be emptied here, or a new
    // application would inherit them from the one modified before.
    stored_ = Application{};
    collected_ = Application{};
    resetControls();

    scratchPath_ = scratchFile(ctx_.folders.scratchRoot, QStringLiteral("FOm"), QStringLiteral(".dbf"));
    scratchTable_.clear();
    // Both failures, no file name and no table, end as an exception inside the guard, so the clerk
    // gets one kind of error message and the opening is given up.
    if (!runGuarded(ctx_.ask(), [&] {
            if (scratchPath_.isEmpty())
                throw Error(QStringLiteral("Nu se poate crea un fisier de lucru in %1.")
                                .arg(QDir::toNativeSeparators(ctx_.folders.scratchRoot)));
            scratchTable_ = attachScratchMembers(*ctx_.db, scratchPath_);
        })) {
        // Without a path resumeAfterFailedWrite() refuses, instead of taking up a table that was
        // never attached.
        scratchPath_.clear();
        return false;
    }
    ui_->members->showMembers(scratchTable_, kNewApplication);
    // The counter holds 2 for ticked and 1 for not ticked, as storeActualizare() writes it; a
    // value of 1 or less shows the box empty.
    ui_->members->actualizare()->setChecked(ctx_.counters().value(Counters::kActualizare) > 1);
    ui_->cnpSol->setFocus();
    return true;
}

// Ends an adding whether it was saved or given up: month, year and period are remembered in both
// cases and proposed at the next opening.
void TAddCerereF::endAdding() {
    ctx_.files.writeDataText(kConstante, kLunaI, QString::number(ui_->lunaDec->currentIndex()));
    ctx_.files.writeDataText(kConstante, kAnulI, ui_->anulDec->text());
    ctx_.files.writeDataText(kConstante, kPerI, ui_->nrLuni->text());
    // the scratch table is let go, so that the write (or the next opening) may move or delete it
    ui_->members->showMembers({}, kNewApplication);
    if (ctx_.db->isAttached(scratchTable_)) ctx_.db->detach(scratchTable_);
    storeActualizare();
}

// The controls are reset first and filled only once the record is loaded. A failed read and a
// number that does not exist both leave row empty, and then the window is not opened.
bool TAddCerereF::beginModifying(qint64 nrcrt) {
    adding_ = false;
    setWindowTitle(QStringLiteral("Modificare cerere"));
    saved_ = false;
    collected_ = Application{};
    scratchPath_.clear();
    scratchTable_.clear();
    resetControls();

    std::optional<Application> row;
    runGuarded(ctx_.ask(), [&] { row = loadApplication(*ctx_.db, nrcrt); });
    ui_->members->actualizare()->setChecked(ctx_.counters().value(Counters::kActualizare) > 1);
    if (!row) {
        storeActualizare();
        return false;
    }
    stored_ = *row;
    // The members come before fillFrom(), so that the counts and the income shown at the start are
    // those stored in the record.
    ui_->members->showMembers(QStringLiteral("Oameni"), nrcrt);
    fillFrom(*row);
    ui_->cnpSol->setFocus();
    return true;
}

void TAddCerereF::endModifying() {
    ui_->members->showMembers({}, stored_.nrcrt);
    storeActualizare();
}

void TAddCerereF::storeActualizare() {
    ctx_.counters().set(Counters::kActualizare, ui_->members->actualizare()->isChecked() ? 2 : 1);
}

// Blocks until the window closes. saved_ is raised only by saveClicked(), so Escape and the button
// that gives up both return false.
bool TAddCerereF::run() {
    lookupRunning_ = false;
    lookupAgain_ = false;
    exec();
    return saved_;
}

// Brings the fields set here to the state of a new application, also before a stored one is filled
// in. filling_ stays raised throughout, because clearing the applicant's name and code would
// otherwise set off the copying to the holder and the look-up.
void TAddCerereF::resetControls() {
    Ui& u = *ui_;
    Raised quiet(filling_);
    // the widths of the record's columns bound what can be typed
    const QString cereri = ctx_.tablePath(QStringLiteral("Cereri"));
    // The column in the table sets the limit, but never above 60 characters, even where the column
    // is wider.
    u.subSemn->setMaxLength(std::min(60, columnWidthIn(cereri, QStringLiteral("SUBSEMN"), 32)));
    u.titG->setMaxLength(std::min(60, columnWidthIn(cereri, QStringLiteral("TITG"), 32)));

    u.localit->clear();
    // Each list is read under its own guard: when one read fails, the clerk sees the error and the
    // rest of the window is still reset.
    runGuarded(ctx_.ask(), [&] {
        fillWithDistinct(u.localit, *ctx_.db, QStringLiteral("Cereri"), {}, QStringLiteral("LOCALIT"));
    });
    // Without an index and with an empty text the first entry of the list is not taken for a
    // choice of the clerk.
    u.localit->setCurrentIndex(-1);
    u.localit->setEditText(QString());
    u.adresa->clear();
    u.subSemn->clear();
    u.titG->clear();
    u.cnpG->clear();
    u.cnpSol->clear();
    u.nrMembri->setText(QStringLiteral("0"));
    u.venitTotal->setText(QStringLiteral("0"));
    // Proposes the next number; saveChecks() moves the counter on after a save.
    u.nrCere->setValue(double(ctx_.counters().value(Counters::kNrCere)));

    u.motivC->clear();
    u.motivC->addItems(loadReasons(ctx_.folders.program));
    u.motivC->setCurrentIndex(-1);
    u.motivC->setEditText(QString());

    bool ok = false;
    int lunaI = ctx_.files.readDataText(kConstante, kLunaI).trimmed().toInt(&ok);
    if (!ok || lunaI < 0 || lunaI > 11) lunaI = kDefaultFirstMonth;
    u.lunaDec->setCurrentIndex(lunaI);
    const QString anulI = ctx_.files.readDataText(kConstante, kAnulI).trimmed();
    // A remembered year wins. Without one it is worked out from the month just chosen, so the
    // month must be settled first.
    u.anulDec->setText(anulI.isEmpty() ? QString::number(proposedStartYear(ctx_.workingMonthCode(), lunaI,
                                                                           ctx_.today().year()))
                                       : anulI);
    const QString perI = ctx_.files.readDataText(kConstante, kPerI).trimmed();
    u.nrLuni->setText(perI.isEmpty() ? kDefaultPeriod : perI);

    u.nrCam->setText(QStringLiteral("0"));
    u.copii14->setText(QStringLiteral("0"));
    u.copii18->setText(QStringLiteral("0"));
    u.asig->setChecked(false);
    u.l416->setChecked(false);
    u.asf->setChecked(false);
    u.cuModif->setChecked(false);
    u.sitProf->setCurrentIndex(-1);
    u.sitProf->setEditText(QString());
    for (QComboBox* c : {u.stCiv, u.sitScol})
        removeKeptCodes(c); // a code kept for the last application is not one for the next
    u.cuAjut->setChecked(true);

    u.furnizor->clear();
    runGuarded(ctx_.ask(), [&] {
        fillWithDistinct(u.furnizor, *ctx_.db, QStringLiteral("Cereri"), {}, QStringLiteral("FURNG"));
    });
    u.furnizor->setCurrentIndex(-1);
    u.furnizor->setEditText(QString());
    u.pod->clear();
    u.codClient->clear();
    // Takes back a limit that showStored() raised for a longer code of the application before.
    u.codClient->setMaxLength(kCodeLength);
    u.pod->setMaxLength(kCodeLength);

    electricity_ = {};
    thermal_ = {};
    // Must come before the two handlers below, which put the gas and solid fuel amounts into
    // sums_: emptied later, the gas supplement would be ticked with an amount of 0.
    sums_ = {};
    u.supL->setChecked(false);
    supplementSolidClicked();
    u.supG->setChecked(true);
    supplementGasClicked();
    showAmounts();
}

// Shows a stored record without setting off the handlers that derive values: the holder, the
// amounts and the counts appear as they were stored, not as they would be worked out today.
void TAddCerereF::fillFrom(const Application& a) {
    Ui& u = *ui_;
    Raised quiet(filling_);
    // a stored code the lists do not hold stays, shown as it is, unless the clerk picks another
    for (QComboBox* c : {u.stCiv, u.sitScol})
        removeKeptCodes(c);
    selectStoredCode(u.stCiv, a.stciv);
    selectStoredCode(u.sitScol, a.sitscol);
    u.nrCam->setValue(a.nrcam);
    u.asig->setChecked(a.asig);
    // Splits lunadec, which is year * 12 + month from 0: 24322 gives month 10 (November) and year
    // 2026. The added 12 keeps the index within 0 to 11 even for a negative code, -1 giving 11.
    u.lunaDec->setCurrentIndex(((a.lunadec % 12) + 12) % 12);
    u.anulDec->setValue(a.lunadec / 12);
    u.nrLuni->setValue(a.nrLuni);
    u.furnizor->setEditText(a.furng);
    showStored(u.codClient, a.codclg);
    showStored(u.pod, a.podg);
    u.subSemn->setText(a.subsemn);
    u.titG->setText(a.titg);
    u.cnpG->setText(a.cnpg);
    u.cnpSol->setText(a.cnp);
    u.cnpG->setText(a.cnpg); // the holder's stored code, not the applicant's
    u.localit->setEditText(a.localit);
    u.adresa->setText(a.adresa);
    u.nrMembri->setValue(a.nrMembri);
    u.venitTotal->setValue(a.tvenit);
    {
        Quiet q(u.statutD);
        // A status the list does not hold gives index -1, so none is selected. The signal is held
        // and statusChanged() called once below, after the reason is in place.
        u.statutD->setCurrentIndex(u.statutD->findText(a.statut));
    }
    u.motivC->setEditText(a.motivr);
    statusChanged();
    u.l416->setChecked(a.l416);
    u.asf->setChecked(a.asf);
    u.cuAjut->setChecked(a.cuajut);
    // The amounts are those of the record, so a later change of the settings does not alter an
    // application that is merely opened.
    sums_ = a.supplements();
    u.supL->setChecked(a.sumal > 0);
    u.supG->setChecked(a.sumag > 0);
    electricity_ = {a.tite, a.cnpe, a.furne, a.codcle, a.pode};
    // The last value, the POD, stays empty: the record has no such column for the thermal
    // supplement.
    thermal_ = {a.titt, a.cnpt, a.furnt, a.codclt, {}};
    showAmounts();
    u.cuModif->setChecked(a.cumodif);
    u.nrCere->setValue(double(a.nrCere));
    if (a.dataCere.isValid()) u.dataCereD->setDate(a.dataCere);
    u.copii14->setValue(a.copii14);
    u.copii18->setValue(a.copii18);
    u.sitProf->setEditText(a.sitprof);
}

// ---------------------------------------------------------------- the applicant look-up

void TAddCerereF::applicantCodeChanged() {
    // The messages shown during a look-up can let further events in, so the code may change before
    // it ends. Such a change only raises lookupAgain_, and the loop then runs once more with the
    // code as it is by then, instead of one look-up starting inside another.
    if (filling_) return;
    ui_->cnpG->setText(ui_->cnpSol->text()); // the holder's code follows the applicant's as typed
    if (lookupRunning_) {
        lookupAgain_ = true; // the code changed while a look-up ran: it runs once more after it
        return;
    }
    Raised running(lookupRunning_);
    do {
        lookupAgain_ = false;
        runGuarded(ctx_.ask(), [&] { lookUpOnce(); });
    } while (lookupAgain_);
}

void TAddCerereF::lookUpOnce() {
    Ui& u = *ui_;
    const QString cnp = u.cnpSol->text();
    // While the code is incomplete or wrong the tables are not asked, so typing it digit by digit
    // starts no search before it is correct.
    if (!isCnpCorrect(cnp)) return;
    const std::optional<Application> earlier = earlierApplication(*ctx_.db, cnp);
    if (!earlier) return;
    {
        // The holder is set before the applicant's name. Without this flag the change of the name
        // would copy the applicant over the earlier holder.
        Raised quiet(copying_); // the earlier holder stays the holder
        u.titG->setText(earlier->titg);
        u.cnpG->setText(earlier->cnpg);
        u.subSemn->setText(earlier->subsemn);
        u.localit->setEditText(earlier->localit);
        u.adresa->setText(earlier->adresa);
        u.furnizor->setEditText(earlier->furng);
        showStored(u.codClient, earlier->codclg);
        showStored(u.pod, earlier->podg);
        u.nrMembri->setValue(earlier->nrMembri);
        u.venitTotal->setValue(earlier->tvenit);
        u.l416->setChecked(earlier->l416);
        u.asf->setChecked(earlier->asf);
        // With newNo ticked the number already proposed stays instead of the earlier
        // application's.
        if (!u.newNo->isChecked()) u.nrCere->setValue(double(earlier->nrCere));
    }
    // Supplements and members are taken over only for a new application; one being modified keeps
    // its own. The amounts come from the current settings, so the earlier ones decide only whether
    // a supplement is given.
    if (adding_) {
        if (earlier->sumal > 0) {
            sums_.sumaL = supplementAmount(SupplementGiven::SolidFuel, ctx_.settings);
            u.supL->setChecked(true);
        }
        if (earlier->sumag > 0) {
            u.supG->setChecked(true);
            sums_.sumaG = supplementAmount(SupplementGiven::Gas, ctx_.settings);
        }
        if (earlier->sumae > 0) {
            electricity_ = {earlier->tite, earlier->cnpe, earlier->furne, earlier->codcle, earlier->pode};
            // the current amount, whatever it was then
            sums_.sumaE = supplementAmount(SupplementGiven::Electricity, ctx_.settings);
        }
        showAmounts();
        Counters counters = ctx_.counters();
        // The copies go into the table the panel shows, under the number for a new application, so
        // the earlier application's own members stay untouched. The panel has to read again to
        // show them.
        copyMembers(*ctx_.db, earlier->nrcrt, ui_->members->table(), kNewApplication, counters);
        ui_->members->reread(-1);
    }
    // With Actualizare ticked, the counts and income copied above give way to those worked out
    // from the members; otherwise the copied ones stay.
    recount();
    ctx_.ask().balloon(earlierApplicationText(*earlier), u.cnpSol);
}

// ---------------------------------------------------------------- status, supplements, recount

void TAddCerereF::statusChanged() {
    const QString status = ui_->statutD->currentText();
    const bool reason = reasonShownFor(status);
    ui_->motivC->setVisible(reason);
    ui_->motivLabel->setVisible(reason);
    ui_->cuModifPanel->setVisible(status == QLatin1String("APROBAT"));
}

// Unticking sets the amount to 0, and ticking takes the one from the current settings, even where
// the record had another.
void TAddCerereF::supplementGasClicked() {
    sums_.sumaG = ui_->supG->isChecked() ? supplementAmount(SupplementGiven::Gas, ctx_.settings) : 0;
    showAmounts();
}

void TAddCerereF::supplementSolidClicked() {
    sums_.sumaL = ui_->supL->isChecked() ? supplementAmount(SupplementGiven::SolidFuel, ctx_.settings) : 0;
    showAmounts();
}

// Where no holder is stored yet, the gas holder's name and code are proposed, in a copy only: on
// Cancelled thermal_ and its amount stay as they were.
void TAddCerereF::thermalClicked() {
    TSelSupliment& d = *ui_->supliment;
    d.prepare(SupplementKind::Thermal);
    SupplementData shown = thermal_;
    if (thermal_.titular.isEmpty()) {
        shown.titular = ui_->titG->text();
        shown.cnp = ui_->cnpG->text();
    }
    d.setValues(shown, false);
    switch (d.showWith(QStringLiteral("Supliment Termica"))) {
    case TSelSupliment::Saved:
        thermal_ = d.values();
        thermal_.pod.clear();
        sums_.sumaT = supplementAmount(SupplementGiven::Thermal, ctx_.settings);
        break;
    case TSelSupliment::Deleted:
        thermal_ = {};
        sums_.sumaT = 0;
        break;
    case TSelSupliment::Cancelled:
        break;
    }
    showAmounts();
}

void TAddCerereF::electricClicked() {
    TSelSupliment& d = *ui_->supliment;
    d.prepare(SupplementKind::Electricity);
    SupplementData shown = electricity_;
    if (electricity_.titular.isEmpty()) {
        shown.titular = ui_->titG->text();
        shown.cnp = ui_->cnpG->text();
    }
    // Whether electricity is the only source is not kept in a field of its own: it is read from
    // the amount, which equals the ElectricityAlone amount in that case.
    d.setValues(shown, sums_.sumaE == supplementAmount(SupplementGiven::ElectricityAlone, ctx_.settings));
    switch (d.showWith(QStringLiteral("Supliment Electrica"))) {
    case TSelSupliment::Saved:
        electricity_ = d.values();
        // The answer in the dialog picks one of two amounts, and this amount is what the next
        // opening reads the answer from.
        sums_.sumaE = supplementAmount(
            d.onlySource() ? SupplementGiven::ElectricityAlone : SupplementGiven::Electricity, ctx_.settings);
        break;
    case TSelSupliment::Deleted:
        electricity_ = {};
        sums_.sumaE = 0;
        break;
    case TSelSupliment::Cancelled:
        break;
    }
    showAmounts();
}

void TAddCerereF::showAmounts() {
    ui_->sumaLC->setText(amountText(sums_.sumaL));
    ui_->sumaGC->setText(amountText(sums_.sumaG));
    ui_->sumaTC->setText(amountText(sums_.sumaT));
    ui_->sumaEC->setText(amountText(sums_.sumaE));
}

// Works out the household from the members listed and the date of the application. Without
// Actualizare the four fields are left alone, so figures typed by hand survive a change of the
// members.
void TAddCerereF::recount() {
    if (!ui_->members->actualizare()->isChecked()) return;
    const HouseholdCount c = countHousehold(ui_->members->members(), ui_->dataCereD->date());
    ui_->nrMembri->setValue(c.members);
    ui_->venitTotal->setValue(c.income);
    ui_->copii14->setValue(c.copii14);
    ui_->copii18->setValue(c.copii18);
}

// ---------------------------------------------------------------- collecting and saving

Application TAddCerereF::typedValues() const {
    const Ui& u = *ui_;
    Application a;
    a.nrcrt = currentNumber();
    // The reverse of the split in fillFrom(): year 2026 and month index 10 give 2026 * 12 + 10 =
    // 24322.
    a.lunadec = int(u.anulDec->value()) * 12 + u.lunaDec->currentIndex();
    // An application keeps the month it was entered in; modifying it in a later working month does
    // not move it.
    a.lunacrt = adding_ ? ctx_.workingMonthCode() : stored_.lunacrt;
    a.subsemn = u.subSemn->text();
    a.cnp = u.cnpSol->text();
    a.localit = u.localit->currentText();
    a.adresa = u.adresa->text();
    a.nrMembri = wholeNumber(u.nrMembri);
    a.tvenit = u.venitTotal->value();
    a.l416 = u.l416->isChecked();
    a.asf = u.asf->isChecked();
    a.cuajut = u.cuAjut->isChecked();
    a.sumal = sums_.sumaL;
    a.titg = u.titG->text();
    a.cnpg = u.cnpG->text();
    a.furng = u.furnizor->currentText();
    a.codclg = u.codClient->text();
    a.podg = u.pod->text();
    a.sumag = sums_.sumaG;
    a.tite = electricity_.titular;
    a.cnpe = electricity_.cnp;
    a.furne = electricity_.furnizor;
    a.codcle = electricity_.codClient;
    a.pode = electricity_.pod;
    a.sumae = sums_.sumaE;
    a.titt = thermal_.titular;
    a.cnpt = thermal_.cnp;
    a.furnt = thermal_.furnizor;
    a.codclt = thermal_.codClient;
    a.sumat = sums_.sumaT;
    a.nrLuni = wholeNumber(u.nrLuni);
    // No control here edits these two, so they are carried over from the stored record; otherwise
    // a modification would blank them.
    a.nrDisp = stored_.nrDisp;
    a.dataDisp = stored_.dataDisp;
    // Cut to 64 bits rather than through wholeNumber(), whose int is narrower than the field.
    a.nrCere = qint64(std::trunc(u.nrCere->value()));
    a.dataCere = u.dataCereD->date();
    a.statut = u.statutD->currentText();
    // The box keeps its tick while its panel is hidden, so the status has to be asked too; the
    // reason below is treated the same way.
    a.cumodif = u.cuModif->isChecked() && a.statut == QLatin1String("APROBAT");
    a.motivr = reasonShownFor(a.statut) ? u.motivC->currentText() : QString();
    // The record takes the code behind the entry, not the text shown. With nothing selected the
    // data is empty and so is the code.
    a.stciv = u.stCiv->currentData().toString();
    a.sitscol = u.sitScol->currentData().toString();
    a.sitprof = u.sitProf->currentText();
    a.nrcam = wholeNumber(u.nrCam);
    a.asig = u.asig->isChecked();
    a.copii14 = wholeNumber(u.copii14);
    a.copii18 = wholeNumber(u.copii18);
    return a;
}

// After a save this is the record exactly as it passed the checks; before one it is worked out
// afresh from the fields at each call.
Application TAddCerereF::application() const {
    if (saved_) return collected_;
    return withAmounts(cleanedApplication(typedValues()), ctx_.settings);
}

void TAddCerereF::saveClicked() {
    // Starts as false so that an exception in the checks, which runGuarded() reports, leaves the
    // window open like a refusal.
    bool passed = false;
    runGuarded(ctx_.ask(), [&] { passed = saveChecks(); });
    if (!passed) return;
    // Raised before accept(), which ends exec() in run(), whose caller then reads saved_.
    saved_ = true;
    accept();
}

// The checks in their order; each refusal leaves every field as typed. True when the record
// may be written.
bool TAddCerereF::saveChecks() {
    Ui& u = *ui_;
    Prompts& ask = ctx_.ask();
    SaveCheckInput in;
    in.app = typedValues();
    in.anulDec = int(u.anulDec->value());
    in.supG = u.supG->isChecked();
    in.reasonShown = reasonShownFor(in.app.statut);
    in.workingMonthCode = ctx_.workingMonthCode();
    const Application& a = in.app;

    // the findings of the checks, in their order: a refusal stops, a question asks (no lock is
    // held while it is open: the write checks the tables again under theirs)
    QList<SaveFinding> met;
    // The findings are gathered once, before the first is shown. A question answered with yes goes
    // on to the next and is kept in met; a no ends the save with nothing remembered.
    for (const SaveFinding& f : saveFindings(in, *ctx_.db, ctx_.settings, currentNumber())) {
        switch (f.kind) {
        case SaveFinding::Kind::Refused:
            ask.balloon(f.text, control(f.control));
            return false;
        case SaveFinding::Kind::Question:
            if (!ask.ask(f.title, f.text, kind::Warning)) return false;
            met << f;
            break;
        case SaveFinding::Kind::NoAid:
            ask.message(f.title, f.text, button::Ok, kind::Error);
            ask.balloon(f.balloon, control(f.control));
            return false;
        }
    }

    // passed: what the window remembers, then the values as they are written
    ctx_.counters().set(Counters::kNrCere, a.nrCere + 1);
    const QString locality = cleanText(a.localit).toUpper();
    if (!locality.isEmpty()) {
        // The cleaned, upper-case locality is added when missing and then selected, so that
        // reading the fields again below takes this spelling and not the one typed.
        if (u.localit->findText(locality) < 0) u.localit->addItem(locality);
        u.localit->setCurrentIndex(u.localit->findText(locality));
    }
    if (in.reasonShown) {
        const QString reason = cleanText(a.motivr);
        // A reason not yet in the list is added and the whole list saved, so it is offered at the
        // next opening; one already there causes no write.
        if (!reason.isEmpty() && u.motivC->findText(reason) < 0) {
            u.motivC->addItem(reason);
            QStringList all;
            for (int i = 0; i < u.motivC->count(); ++i)
                all << u.motivC->itemText(i);
            saveReasons(ctx_.folders.program, all);
        }
    }
    // Done before the fields are read for the last time, so that the record gets amounts of 0 and
    // no supplier details for electricity and heating.
    if (!carriesAid(a.statut)) {
        // no supplement for a status without aid; the holders stay
        sums_ = {};
        electricity_.furnizor.clear();
        electricity_.codClient.clear();
        electricity_.pod.clear();
        thermal_.furnizor.clear();
        thermal_.codClient.clear();
        showAmounts();
    }
    // The fields are read anew because the locality and the supplements may have changed since
    // in.app was taken; that earlier copy would bring the old values back.
    collected_ = withAmounts(cleanedApplication(typedValues()), ctx_.settings);
    // Keeps what was checked, under which number, and the questions answered with yes, beside the
    // record itself.
    passed_ = {in, currentNumber(), met};
    return true;
}

// ---------------------------------------------------------------- keys

void TAddCerereF::keyPressEvent(QKeyEvent* event) {
    // QDialog would press its default button on Enter and could so save or close the window
    // halfway through typing. Other keys, Escape among them, keep their usual effect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept(); // never a default button: Enter moves on from the fields
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace fx
