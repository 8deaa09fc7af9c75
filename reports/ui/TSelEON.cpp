/*
 * Asks which supplier name stands for the report and lets the clerk complete the postal code of
 * each locality. prepare loads names and codes at every opening, codes() reads the table back in
 * row order, and BitBtn1Click stores the codes only when a supplier is chosen and no code is
 * missing. The report's caller then takes supplier() and codes() from the closed dialog.
 */
#include "reports/ui/TSelEON.h"

#include "app/widgets/ChoiceButtons.h"
#include "app/widgets/EnterMovesOn.h"
#include "context/AppContext.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fx {

namespace {

// Postal codes are typed in at most ten characters.
class CodeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // The limit is set on the editor, so it binds what is typed; a longer code already stored
        // is not cut when the table is filled. The cast yields null for an editor of another kind,
        // which is then left as it is.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setMaxLength(eon::kCodeLength);
        return w;
    }
};

} // namespace

TSelEON::TSelEON(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TSelEON"));
    setWindowTitle(QStringLiteral("Raport E-ON Gaz Targu Mures"));
    auto* question = new QLabel(QStringLiteral("Ce denumire ati dat pentru E-ON Gaz Targu Mures ?"), this);
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);
    auto* note =
        new QLabel(QStringLiteral("( Daca ati dat mai multe denumiri, corectati in Cereri! )"), this);
    FurnG = new QComboBox(this);
    FurnG->setObjectName(QStringLiteral("FurnG"));
    FurnG->setEditable(false);
    FurnG->setMinimumWidth(340);

    auto* codes = new QGroupBox(QStringLiteral("Coduri postale"), this);
    CodP = new QTableWidget(0, 2, codes);
    CodP->setObjectName(QStringLiteral("CodP"));
    CodP->setHorizontalHeaderLabels({QStringLiteral("Localitatea"), QStringLiteral("Cod postal")});
    CodP->verticalHeader()->hide();
    CodP->verticalHeader()->setDefaultSectionSize(24);
    CodP->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    CodP->setColumnWidth(1, 110);
    CodP->setItemDelegateForColumn(1, new CodeDelegate(CodP));
    CodP->setSelectionMode(QAbstractItemView::SingleSelection);
    CodP->setEditTriggers(QAbstractItemView::AllEditTriggers);
    CodP->setMinimumSize(420, 220);
    (new QVBoxLayout(codes))->addWidget(CodP);

    const ChoiceButtons choice = makeChoiceButtons(this, [this] { BitBtn1Click(); });
    BitBtn1 = choice.chosen;
    BitBtn2 = choice.cancel;
    new EnterMovesOn(this, {FurnG});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(note);
    layout->addWidget(FurnG);
    layout->addWidget(codes);
    layout->addLayout(choice.row);
}

void TSelEON::prepare() {
    FurnG->clear();
    FurnG->addItems(eon::supplierNames(ctx_));
    // Clears the choice that filling the box makes by itself, so the clerk has to pick a supplier
    // deliberately.
    FurnG->setCurrentIndex(-1);
    const QList<PostalCode> stored = eon::postalCodes(ctx_);
    CodP->setRowCount(int(stored.size()));
    for (int r = 0; r < stored.size(); ++r) {
        auto* locality = new QTableWidgetItem(eon::shownLocality(stored[r].locality));
        // The shown name may differ from the stored one, so the stored name travels with the cell
        // and codes() returns that.
        locality->setData(Qt::UserRole, stored[r].locality);
        // Enabled but neither selectable nor editable: only the code column can be changed.
        locality->setFlags(Qt::ItemIsEnabled);
        CodP->setItem(r, 0, locality);
        CodP->setItem(r, 1, new QTableWidgetItem(stored[r].code));
    }
    FurnG->setFocus();
}

bool TSelEON::execute() {
    prepare();
    return exec() == QDialog::Accepted;
}

QString TSelEON::supplier() const {
    // Index -1, as set at every opening, gives an empty name, which BitBtn1Click refuses.
    return FurnG->currentIndex() < 0 ? QString() : FurnG->currentText();
}

QList<PostalCode> TSelEON::codes() const {
    QList<PostalCode> list;
    // Needs the locality cells that prepare puts in every row. A missing code cell counts as an
    // empty code, and spaces around a code are dropped.
    for (int r = 0; r < CodP->rowCount(); ++r)
        list.append({CodP->item(r, 0)->data(Qt::UserRole).toString(),
                     CodP->item(r, 1) ? CodP->item(r, 1)->text().trimmed() : QString()});
    return list;
}

void TSelEON::BitBtn1Click() {
    if (supplier().isEmpty()) {
        ctx_.ask().balloon(eon::kNoSupplier, FurnG);
        FurnG->setFocus();
        return;
    }
    CodP->setCurrentIndex(QModelIndex()); // a code being typed is stored first
    const QList<PostalCode> list = codes();
    // A negative result means that no code is missing. Otherwise it serves directly as the table
    // row, because codes() adds one entry per row in order: entry 2 is row 2.
    const int missing = eon::firstMissingCode(list);
    if (missing >= 0) {
        ctx_.ask().balloon(eon::kNoPostalCode, CodP);
        CodP->setCurrentCell(missing, 1);
        CodP->setFocus();
        return;
    }
    // Saved only after both checks, so cancelling or a refused attempt leaves the stored codes
    // untouched.
    eon::storePostalCodes(ctx_.files, list);
    accept();
}

} // namespace fx
