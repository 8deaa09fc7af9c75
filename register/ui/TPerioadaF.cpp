/*
 * Lets the user edit the month list in memory and passes it to the register's functions to store
 * or delete. The combo box holds the list as shown, loaded_ the list as the file last had it, and
 * storing hands over both so that changes made here can be told from those of other computers.
 * Adding a month changes the combo box and the working month but no file; deleting acts on the
 * data at once and brings back a new list for both. The imports leave the list alone.
 */
#include "register/ui/TPerioadaF.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/GuardedAction.h"
#include "backup/RegisterImport.h"
#include "base/Error.h"
#include "base/Progress.h"
#include "context/AppContext.h"
#include "register/MonthList.h"
#include "register/ui/TAdaugaF.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace fx {

namespace {
const QString kTitle = QStringLiteral("Stergere luna");
}

TPerioadaF::TPerioadaF(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), adauga_(new TAdaugaF(ctx, this)) {
    setObjectName(QStringLiteral("TPerioadaF"));
    setWindowTitle(QStringLiteral("Perioada in lucru"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("ComboBox1"));
    list_->setMinimumWidth(list_->fontMetrics().horizontalAdvance(QStringLiteral("00.00000")) + 64);
    QFont big = list_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    list_->setFont(big);
    auto* label = new QLabel(QStringLiteral("Luna in lucru"), this);
    label->setBuddy(list_);

    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, so Enter in the list would press one of them;
        // with this off it presses none, which matters beside a button that deletes a month.
        b->setAutoDefault(false);
        b->setMinimumWidth(b->sizeHint().width() + 16);
        return b;
    };
    auto* adauga = button("BitBtn1", QStringLiteral("&Adauga luna"));
    sterge_ = button("BitBtn2", QStringLiteral("&Sterge luna"));
    auto* renunta = button("BitBtn4", QStringLiteral("&Renunta si inchide"));
    auto* memoreaza = button("BitBtn5", QStringLiteral("&Memoreaza si inchide"));
    auto* import = button("ImportB", QStringLiteral("Import dosare din VMG sau ASF"));
    auto* menu = new QMenu(import);
    menu->setObjectName(QStringLiteral("ImportMenu"));
    QAction* vmg = menu->addAction(QStringLiteral("Import din VMG"));
    vmg->setObjectName(QStringLiteral("ImportVMG"));
    QAction* asf = menu->addAction(QStringLiteral("Import din ASF"));
    asf->setObjectName(QStringLiteral("ImportASF"));
    import->setMenu(menu);
    connect(vmg, &QAction::triggered, this, &TPerioadaF::ImportdinVMG1Click);
    connect(asf, &QAction::triggered, this, &TPerioadaF::ImportdinASF1Click);
    connect(adauga, &QPushButton::clicked, this, &TPerioadaF::BitBtn1Click);
    connect(sterge_, &QPushButton::clicked, this, &TPerioadaF::BitBtn2Click);
    connect(renunta, &QPushButton::clicked, this, &QDialog::reject);
    connect(memoreaza, &QPushButton::clicked, this, &TPerioadaF::BitBtn5Click);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(list_, 1, 0, 1, 2);
    grid->addWidget(adauga, 2, 0);
    grid->addWidget(sterge_, 2, 1);
    grid->addWidget(import, 3, 0, 1, 2);
    grid->addWidget(renunta, 4, 0);
    grid->addWidget(memoreaza, 4, 1);
    // The window keeps the size its layout asks for, so the user cannot stretch it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

QStringList TPerioadaF::months() const {
    QStringList list;
    for (int i = 0; i < list_->count(); ++i)
        list << list_->itemText(i);
    return list;
}

// Rebuilds the whole list. When selected is not among the months, findText gives -1 and the combo
// box shows no entry; currentText is then empty, the case BitBtn2Click answers with a balloon.
void TPerioadaF::showMonths(const QStringList& months, const QString& selected) {
    list_->clear();
    list_->addItems(months);
    list_->setCurrentIndex(list_->findText(selected, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// When the file gives no list, the entries already shown stay and loaded_ becomes empty. months()
// builds a new list before showMonths clears the combo box, so the entries survive their own
// reloading.
void TPerioadaF::loadMonths() {
    const std::optional<QStringList> file = readMonthList(ctx_.folders.data);
    loaded_ = file.value_or(QStringList());
    showMonths(file.value_or(months()), ctx_.workingMonth());
}

int TPerioadaF::execute() {
    loadMonths();
    list_->setFocus();
    return exec();
}

// Works on a copy of the entries, so a month already listed leaves the combo box as it was.
// loaded_ is not touched: the new month has to differ from it until BitBtn5Click stores the list.
void TPerioadaF::BitBtn1Click() {
    const QString month = adauga_->ask();
    if (month.isEmpty()) return;
    QStringList list = months();
    if (addMonth(list, month) == AddMonthResult::AlreadyListed)
        return ctx_.ask().balloon(QStringLiteral("Luna aleasa exista deja!"), list_);
    showMonths(list, month);
    ctx_.setWorkingMonth(month);
}

void TPerioadaF::BitBtn2Click() {
    Prompts& ask = ctx_.ask();
    if (list_->count() == 0) return ask.balloon(QStringLiteral("Nu mai aveti ce sterge!"), sterge_);
    const QString month = list_->currentText();
    if (month.isEmpty()) return ask.balloon(QStringLiteral("Alegeti mai intai o luna!"), list_);
    if (!ask.ask(kTitle,
                 QStringLiteral("Doriti sa sterg luna ") + month +
                     QStringLiteral("\rcu toate cererile aferente?"),
                 kind::Warning))
        return;
    if (!ask.ask(kTitle,
                 QStringLiteral(
                     "Daca aveti cereri pe luna aceasta,\rLE STERG DE TOT DE TOT !!!\rStergem totusi ?"),
                 kind::Warning))
        return;
    MonthDeletion d;
    try {
        // Override cursors stack, so this one needs exactly one restore on either path. On failure
        // it is taken off before the error box opens, or the box would show under the wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        d = deleteMonth(
            months(), month, ctx_.folders.data, *ctx_.db, [this](const QString& t) { ctx_.writeAction(t); },
            &loaded_);
        QApplication::restoreOverrideCursor();
    } catch (const Error& e) {
        QApplication::restoreOverrideCursor();
        return ask.error(kTitle, errorText(e));
    }
    if (d.notListed) return loadMonths(); // gone meanwhile with another computer's deletion
    // The list that came back is both what is shown and the new base for comparison, so a later
    // "&Memoreaza si inchide" does not take the deleted month for a change still to be made.
    loaded_ = d.months;
    showMonths(d.months, d.workingMonth);
    ctx_.setWorkingMonth(d.workingMonth);
}

// The list is written before the working month is set. If writing fails, loaded_ and the working
// month keep their values and the window stays open, so the user can try again or give up.
void TPerioadaF::BitBtn5Click() {
    const QString selected = list_->currentText();
    try {
        // the months other computers added or deleted since the list was read are kept so
        loaded_ = storeMonthList(ctx_.folders.data, months(), loaded_);
    } catch (const Error&) {
        return ctx_.ask().error(QStringLiteral("Perioada in lucru"), QStringLiteral("\rNu pot scrie ") +
                                                                         monthListPath(ctx_.folders.data) +
                                                                         QStringLiteral(" !"));
    }
    ctx_.setWorkingMonth(selected);
    accept();
}

void TPerioadaF::ImportdinVMG1Click() {
    importFrom(ImportSource::Vmg);
}

void TPerioadaF::ImportdinASF1Click() {
    importFrom(ImportSource::Asf);
}

void TPerioadaF::importFrom(ImportSource source) {
    const ImportTexts& words = importTexts(source);
    const QString save = ctx_.ask().openFile(words.dialogTitle, QDir::homePath(), words.filter);
    if (save.isEmpty()) return;
    runGuarded(ctx_.ask(), [&] {
        auto progress = progressIn(contor_);
        const ImportResult r = importRegister(ctx_, source, save, *progress);
        // The progress display is released before the outcome is told, so that it does not stand
        // beside the message.
        progress.reset();
        if (r.outcome == ImportResult::Outcome::Imported)
            ctx_.ask().info(words.doneTitle, kImportedText);
        else
            ctx_.ask().error(words.title, r.message(source));
    });
}

} // namespace fx
