/*
 * Collects the settings for numbering decisions, checks them and runs the numbering with a
 * progress window. request() turns the controls into a DecisionNumbering, whose check() must pass
 * before run() touches the database. The member numbered_ records that a run was started, and
 * execute() reports it instead of the dialog's result. numberDecisions() is the entry point for a
 * list window: it refuses an empty list and writes the action log after a started run.
 */
#include "register/ui/TNrDispozF.h"
#include "app/widgets/DateField.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/TContor.h"
#include "app/widgets/TNumericF.h"
#include "base/Error.h"
#include "context/AppContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace fx {

namespace {

TNumericF* numberField(QWidget* parent, const QString& name) {
    return new TNumericF(name, 10, 0, parent);
}

} // namespace

TNrDispozF::TNrDispozF(AppContext& ctx, QWidget* parent, TContor* contor)
    : QDialog(parent), ctx_(ctx), contor_(contor) {
    setObjectName(QStringLiteral("TNrDispozF"));
    setWindowTitle(QStringLiteral("Numerotare Dispozitii"));
    auto* heading = new QLabel(QStringLiteral("Numeroteaza Dispozitiile la Cereri"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    NumericEdit1 = numberField(this, QStringLiteral("NumericEdit1"));
    NumericEdit2 = numberField(this, QStringLiteral("NumericEdit2"));
    NumericEdit3 = numberField(this, QStringLiteral("NumericEdit3"));
    DataDisp = new QDateEdit(this);
    DataDisp->setObjectName(QStringLiteral("DataDisp"));
    DataDisp->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    useRomanianCalendar(*DataDisp);
    // Set once, here: execute() does not touch the date, so a reused dialog keeps the one last
    // chosen.
    DataDisp->setDate(ctx.today());
    DoarDispozitiile = new QComboBox(this);
    DoarDispozitiile->setObjectName(QStringLiteral("DoarDispozitiile"));
    DoarDispozitiile->addItems(DecisionNumbering::onlyNames());
    DelDisp = new QCheckBox(QStringLiteral("Sterge numarul de dispozitii la celelalte cereri"), this);
    DelDisp->setObjectName(QStringLiteral("DelDisp"));
    NrFix = new QCheckBox(QStringLiteral("Da acelasi numar de dispozitie la toate cererile"), this);
    NrFix->setObjectName(QStringLiteral("NrFix"));
    // activated comes only from a choice by the user, not from a change made in code. Each choice
    // overwrites NrFix, which the clerk can still change afterwards. The index is cast straight to
    // Only, so onlyNames() must list its texts in the order of the enum values.
    connect(DoarDispozitiile, &QComboBox::activated, this, [this](int index) {
        NrFix->setChecked(DecisionNumbering::sameNumberSuits(DecisionNumbering::Only(index)));
    });

    BitBtn1 = new QPushButton(QStringLiteral("&Numeroteaza"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("&Renunt"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(BitBtn1, &QPushButton::clicked, this, &TNrDispozF::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    int row = 0;
    // row is captured by reference and moves on with each call. The five calls fill rows 0 to 4,
    // so the check boxes below land in rows 5 and 6, across both columns.
    auto addRow = [&](const QString& caption, QWidget* w) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(w, row++, 1);
    };
    addRow(QStringLiteral("incepand cu cererea nr."), NumericEdit1);
    addRow(QStringLiteral("terminand cu cererea nr."), NumericEdit2);
    addRow(QStringLiteral("dispozitii incepand cu numarul"), NumericEdit3);
    addRow(QStringLiteral("din data"), DataDisp);
    addRow(QStringLiteral("Numeroteaza doar cererile"), DoarDispozitiile);
    grid->addWidget(DelDisp, row++, 0, 1, 2);
    grid->addWidget(NrFix, row++, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Enter moves on; in the date of the decisions it numbers them
    (new EnterMovesOn(this, {NumericEdit1, NumericEdit2, NumericEdit3, DoarDispozitiile, DelDisp, NrFix}))
        ->last(DataDisp, [this] { BitBtn1Click(); });
    // Each pair starts with the widget that ended the one before, which links them into one chain.
    // A new field has to be put into both neighbouring pairs.
    setTabOrder(NumericEdit1, NumericEdit2);
    setTabOrder(NumericEdit2, NumericEdit3);
    setTabOrder(NumericEdit3, DataDisp);
    setTabOrder(DataDisp, DoarDispozitiile);
    setTabOrder(DoarDispozitiile, DelDisp);
    setTabOrder(DelDisp, NrFix);
    setTabOrder(NrFix, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

// Only the three numbers go back to 0; the date, the choice and the check boxes keep their state
// between openings. The result is numbered_, not that of exec(), because a run that fails closes
// the dialog as rejected although it may have changed numbers already.
bool TNrDispozF::execute() {
    for (TNumericF* e : {NumericEdit1, NumericEdit2, NumericEdit3})
        e->setValue(0);
    numbered_ = false;
    NumericEdit1->setFocus();
    exec();
    return numbered_;
}

// The casts drop fractions, so 7.9 becomes 7. currentIndex() is -1 when nothing is selected, and
// qMax turns that into 0, the first entry.
DecisionNumbering TNrDispozF::request() const {
    DecisionNumbering n;
    n.from = qint64(NumericEdit1->value());
    n.to = qint64(NumericEdit2->value());
    n.start = qint64(NumericEdit3->value());
    n.date = DataDisp->date();
    n.only = DecisionNumbering::Only(qMax(0, DoarDispozitiile->currentIndex()));
    n.sameNumber = NrFix->isChecked();
    n.clearOthers = DelDisp->isChecked();
    return n;
}

void TNrDispozF::BitBtn1Click() {
    const DecisionNumbering n = request();
    const DecisionNumbering::Refusal refusal = n.check();
    if (refusal != DecisionNumbering::Refusal::None) {
        // Any refusal other than To and Start points at the first field, including one added later
        // without a branch here.
        QWidget* at = refusal == DecisionNumbering::Refusal::To      ? NumericEdit2
                      : refusal == DecisionNumbering::Refusal::Start ? NumericEdit3
                                                                     : NumericEdit1;
        ctx_.ask().balloon(DecisionNumbering::refusalText(refusal), at);
        at->setFocus();
        return;
    }
    // Declared outside the try block so that a window made here outlives the run and the message
    // after it. A window passed to the constructor is used as it is and not deleted here.
    std::unique_ptr<TContor> own;
    TContor* contor = contor_;
    if (!contor) {
        own = std::make_unique<TContor>(this);
        contor = own.get();
    }
    numbered_ = true; // from here on the month's numbers may change, also when a write fails
    try {
        // Lives only inside the try block, so it is destroyed before either the error or the
        // success message is shown.
        ContorProgress progress(*contor);
        n.run(*ctx_.db, ctx_.workingMonthCode(), progress);
    } catch (const Error& e) {
        ctx_.ask().error(DecisionNumbering::doneTitle(), errorText(e));
        // execute() still returns true after this, since numbered_ was set before the run.
        reject();
        return;
    }
    ctx_.ask().info(DecisionNumbering::doneTitle(), DecisionNumbering::doneText());
    accept();
}

} // namespace fx

namespace fx::documents {

// False means only that the list showed no rows, with the balloon placed at the button. True also
// covers a clerk who gave up, so it does not prove that anything was numbered. The log entry
// depends on execute() and is therefore written after a failed run as well.
bool numberDecisions(AppContext& ctx, TNrDispozF& dialog, QWidget* button, bool listShowsRows) {
    if (!listShowsRows) {
        ctx.ask().balloon(QStringLiteral("Nu aveti afisata nici o cerere!"), button);
        return false;
    }
    if (dialog.execute()) ctx.writeAction(DecisionNumbering::logText());
    return true;
}

} // namespace fx::documents
