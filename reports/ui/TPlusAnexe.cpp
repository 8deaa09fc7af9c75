/*
 * Collects annex workbooks in a list and adds them into one new workbook. The AnnexList holds the
 * files and decides what may be added and when there are enough to sum; the widgets only mirror it
 * through showList, which must follow each change to the list. prepare starts a fresh list for the
 * wanted annex, and SumBClick writes the result, leaving the list as it is.
 */
#include "reports/ui/TPlusAnexe.h"

#include "app/widgets/GuardedAction.h"
#include "app/widgets/ShowDocument.h"
#include "context/AppContext.h"
#include "store/KeptDocument.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TPlusAnexe::TPlusAnexe(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TPlusAnexe"));
    setWindowTitle(QStringLiteral("Adunare Anexe"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    Label1->setFont(big);
    auto* note = new QLabel(QStringLiteral("Adunam mai multe Anexe in una singura"), this);
    note->setObjectName(QStringLiteral("Label2"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ListaAnexe = new QListWidget(Panel1);
    ListaAnexe->setObjectName(QStringLiteral("ListaAnexe"));
    // The rows are for display only; a file cannot be picked out and removed, the list can only be
    // emptied as a whole.
    ListaAnexe->setSelectionMode(QAbstractItemView::NoSelection);
    ListaAnexe->setMinimumSize(560, 200);
    AddB = new QPushButton(QStringLiteral("Adauga Anexa"), Panel1);
    AddB->setObjectName(QStringLiteral("AddB"));
    ClearB = new QPushButton(QStringLiteral("Goleste Lista"), Panel1);
    ClearB->setObjectName(QStringLiteral("ClearB"));
    SumB = new QPushButton(QStringLiteral("Aduna Anexele"), this);
    SumB->setObjectName(QStringLiteral("SumB"));
    for (QPushButton* b : {AddB, ClearB, SumB})
        b->setAutoDefault(false);
    connect(AddB, &QPushButton::clicked, this, &TPlusAnexe::AddBClick);
    connect(ClearB, &QPushButton::clicked, this, &TPlusAnexe::ClearBClick);
    connect(SumB, &QPushButton::clicked, this, &TPlusAnexe::SumBClick);

    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(new QLabel(QStringLiteral("Lista Anexelor de adunat"), Panel1));
    panel->addWidget(ListaAnexe);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(AddB);
    listButtons->addWidget(ClearB);
    listButtons->addStretch();
    panel->addLayout(listButtons);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(SumB);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addWidget(note, 0, Qt::AlignHCenter);
    layout->addWidget(Panel1);
    layout->addLayout(bottom);
}

void TPlusAnexe::prepare(int annex) {
    // Replacing the object both switches the annex and drops the files of the previous opening.
    // The label and the shown list are then taken from the new object, so this comes first.
    list_ = AnnexList(annex);
    Label1->setText(list_.label());
    Panel1->setEnabled(true);
    showList();
}

void TPlusAnexe::execute(int annex) {
    prepare(annex);
    exec();
}

void TPlusAnexe::showList() {
    // Rebuilt from list_ each time, so the rows and the state of the sum button cannot drift from
    // the files actually held.
    ListaAnexe->clear();
    for (const QString& f : list_.files())
        ListaAnexe->addItem(QDir::toNativeSeparators(f));
    SumB->setEnabled(list_.canSum());
}

void TPlusAnexe::AddBClick() {
    const QString file =
        ctx_.ask().openFile(QStringLiteral("Alege o Anexa"), {}, QStringLiteral("Anexa Excel (*.xls)"));
    if (file.isEmpty()) return;
    // add answers with an empty text when the file was taken, otherwise with the reason for the
    // refusal; the shown list then needs no refresh.
    const QString refusal = list_.add(ctx_.folders.scratchRoot, file);
    if (!refusal.isEmpty()) {
        ctx_.ask().error(list_.title(), refusal);
        return;
    }
    showList();
}

void TPlusAnexe::ClearBClick() {
    list_.clear();
    showList();
}

void TPlusAnexe::SumBClick() {
    // The list and the sum button are locked while the work runs, so the files cannot be changed
    // or a second sum started from the window.
    Panel1->setEnabled(false);
    SumB->setEnabled(false);
    runGuarded(ctx_.ask(), [this] {
        KeptDocument kept(ctx_.folders.documents,
                          Label1->text().replace(QLatin1Char(' '), QLatin1Char('_')) +
                              QStringLiteral("_Adunata"),
                          QStringLiteral(".xls"), ctx_.today());
        const DocumentOutcome o = list_.sum(ctx_.folders.scratchRoot, kept.path());
        if (!o.ok()) {
            ctx_.ask().error(o.title, o.message);
            // Leaves only the lambda; the controls are still enabled again below.
            return;
        }
        kept.keep();
        showDocument(ctx_.ask(), o.path, ctx_.folders.documents);
    });
    Panel1->setEnabled(true);
    // Asks the list again instead of simply enabling, so the rule for the number of files stays in
    // one place.
    SumB->setEnabled(list_.canSum());
}

} // namespace fx
