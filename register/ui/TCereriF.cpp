/*
 * Runs the window that lists the working month's applications and starts the work on them: adding,
 * changing, deleting, copying from another month, numbering, printing and exporting. The rows are
 * held by list_ and shown through model_, so whatever changes list_ must be followed by a reload
 * of the model and only then by selecting a row. execute() opens the list, runs the dialog and
 * closes the list again. An action that changes rows ends by rereading the list; where it can, it
 * finds the selected application again by its NRCRT, because row positions shift. The helper
 * dialogs are made once in the constructor and reused.
 */
#include "register/ui/TCereriF.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/GridExportDialog.h"
#include "app/widgets/GuardedAction.h"
#include "app/widgets/LetterCaseValidator.h"
#include "app/widgets/ScreenFit.h"
#include "app/widgets/TContor.h"
#include "context/AppContext.h"
#include "register/ListOperations.h"
#include "register/PersonsFile.h"
#include "register/RollOver.h"
#include "register/ui/ApplicationEditor.h"
#include "register/ui/ApplicationListModel.h"
#include "register/ui/GridBands.h"
#include "register/ui/TAddLuna.h"
#include "register/ui/TFNrLuni.h"
#include "register/ui/TNrCereriF.h"
#include "register/ui/TNrDispozF.h"
#include "reports/GridExport.h"
#include "reports/ui/DocumentActions.h"
#include "reports/ui/ReportActions.h"
#include "reports/ui/TAlegeCere.h"
#include "reports/ui/TAlegeNrDisp.h"
#include "reports/ui/TListDispF.h"
#include "reports/ui/TListareF.h"
#include "reports/ui/TTipStatF.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace fx {

namespace {

// Typical widths of the columns' contents, in characters.
int contentChars(const QString& field) {
    // Built at the first call and kept. The keys are field names as the list's columns carry them,
    // so a renamed field falls back to the default below.
    static const QHash<QString, int> chars{
        {QStringLiteral("NR_CERE"), 6}, {QStringLiteral("DATACERE"), 10}, {QStringLiteral("LUNADECLS"), 8},
        {QStringLiteral("NR_LUNI"), 3}, {QStringLiteral("SUBSEMN"), 26},  {QStringLiteral("CNP"), 13},
        {QStringLiteral("TITG"), 24},   {QStringLiteral("LOCALIT"), 16},  {QStringLiteral("ADRESA"), 33},
        {QStringLiteral("NR_DISP"), 6}, {QStringLiteral("DATADISP"), 10}, {QStringLiteral("CUMODIF"), 2},
        {QStringLiteral("STATUT"), 10}, {QStringLiteral("CUAJUT"), 2},    {QStringLiteral("NR_MEMBRI"), 3},
        {QStringLiteral("TVENIT"), 9},  {QStringLiteral("VENITM"), 9},    {QStringLiteral("CUANTUM"), 8},
        {QStringLiteral("TOTAL"), 8},   {QStringLiteral("SUMAL"), 6},     {QStringLiteral("SUMAG"), 6},
        {QStringLiteral("SUMAT"), 6},   {QStringLiteral("SUMAE"), 6},     {QStringLiteral("FURNG"), 22},
        {QStringLiteral("CODCLG"), 13}, {QStringLiteral("PODG"), 14},     {QStringLiteral("SITPROF"), 16},
    };
    // A field without an entry counts as 3 characters. Its title then often decides the width,
    // since buildControls takes the larger of the two.
    return chars.value(field, 3);
}

} // namespace

// The order of the steps matters: the model comes first, the counter before the dialog that
// receives it, and buildControls last, because it attaches the model to the grid and reads its
// columns. The dialogs are children of this window and go with it.
TCereriF::TCereriF(AppContext& ctx, QWidget* parent, TContor* contor)
    : QDialog(parent), ctx_(ctx), contor_(contor) {
    setObjectName(QStringLiteral("TCereriF"));
    setWindowTitle(QStringLiteral("Lista Cereri"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    model_ = new ApplicationListModel(list_, this);
    dateDialog_ = new TNrCereriF(ctx_, this);
    monthsDialog_ = new TFNrLuni(ctx_.ask(), this);
    exportDialog_ = new GridExportDialog(this);
    // A caller's counter is used but not owned. Without one the window makes its own, and this
    // must be settled before TNrDispozF and the progress displays use it.
    if (!contor_) contor_ = new TContor(this);
    nrDispozDialog_ = new TNrDispozF(ctx_, this, contor_);
    listDispDialog_ = new TListDispF(ctx_.ask(), ctx_.today(), this);
    alegeCereDialog_ = new TAlegeCere(ctx_.ask(), this);
    tipStatDialog_ = new TTipStatF(ctx_, this);
    // Takes the dialog made on the line before by reference, so the two lines cannot be swapped.
    listare_ = new TListareF(ctx_, *tipStatDialog_, this);
    alegeNrDispDialog_ = new TAlegeNrDisp(ctx_, this);
    editor_ = std::make_unique<AddCerereEditor>(ctx_, this);
    addLuna_ = new TAddLuna(ctx_, this);
    // The two actions that need another month ask through this function and not the dialog
    // directly. No value means the clerk gave up, and the action then stops without touching
    // anything.
    chooseMonth_ = [this](const QString& caption) -> std::optional<QString> {
        if (!addLuna_->choose(caption)) return std::nullopt;
        return addLuna_->month();
    };
    buildControls();
    resize(sizeOnScreen(*this, {1340, 700}));
}

// Defined here, where ApplicationEditor is a complete type, as the unique_ptr needs in order to
// delete it.
TCereriF::~TCereriF() = default;

// The window takes ownership and the former editor is destroyed. Pass a real object: adding and
// modifying call it without a null test.
void TCereriF::setEditor(std::unique_ptr<ApplicationEditor> editor) {
    editor_ = std::move(editor);
}

// Auto-default is switched off so that Enter in the search box or the grid does not click a
// button. Enter in the grid has its own meaning, see eventFilter.
QPushButton* TCereriF::button(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// The grid's selection handler is connected before the buttons exist, and it calls updateButtons,
// which uses them. Nothing here may therefore change the grid's current row until the buttons are
// made.
void TCereriF::buildControls() {
    heading_ = new QLabel(QStringLiteral("Cereri pentru ajutorul de incalzire"), this);
    heading_->setObjectName(QStringLiteral("Titlu"));
    QFont big = heading_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    heading_->setFont(big);
    month_ = new QLabel(this);
    month_->setObjectName(QStringLiteral("LunaCereri"));

    auto* searchLabel = new QLabel(QStringLiteral("Cauta Solicitant"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("Edit1"));
    search_->setMaxLength(32);
    LetterCaseValidator::install(search_, LetterCaseValidator::Upper);
    search_->setMinimumWidth(260);
    searchLabel->setBuddy(search_);
    // Filters at each change of the text, with no Enter needed.
    connect(search_, &QLineEdit::textChanged, this, &TCereriF::searchChanged);
    auto* countLabel = new QLabel(QStringLiteral("Total cereri"), this);
    count_ = new QLabel(QStringLiteral("0"), this);
    count_->setObjectName(QStringLiteral("NrCereri"));
    QFont bold = count_->font();
    bold.setBold(true);
    count_->setFont(bold);
    count_->setMinimumWidth(50);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    installBandedHeader(grid_);
    grid_->setModel(model_);
    addBands(grid_, *model_);
    // setModel gives the view a new selection model, so this connection has to follow it; setting
    // another model later would lose it.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { updateButtons(); });
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setAlternatingRowColors(true);
    grid_->setWordWrap(false);
    // All rows share one fixed height taken from the font, so the view does not have to measure
    // the contents of each row.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->hide();
    QHeaderView* header = grid_->horizontalHeader();
    // Without clickable sections the header sends no sectionClicked, and sorting by title would
    // stop working.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    const QFontMetrics fm(grid_->font());
    const QFontMetrics hm(header->font());
    for (int s = 0; s < model_->columnCount(); ++s) {
        const ListColumn& c = model_->column(s);
        // The contents are measured as a run of zeros plus 12 pixels, the title plus 18, and the
        // wider one wins. With digits 7 pixels wide, CNP needs 13 x 7 + 12 = 103. A 3-character
        // column needs 33, but with a title of 60 pixels it becomes 78.
        const int content = fm.horizontalAdvance(QString(contentChars(c.field), QLatin1Char('0'))) + 12;
        header->resizeSection(s, qMax(content, hm.horizontalAdvance(c.title) + 18));
    }
    connect(header, &QHeaderView::sectionClicked, this, &TCereriF::titleClicked);
    connect(grid_, &QTableView::doubleClicked, this, [this] { modifyIfEnabled(); });
    // Lets eventFilter see the grid's keys and focus changes before the grid does.
    grid_->installEventFilter(this);

    add_ = button("BitBtn1", QStringLiteral("&Adauga cerere"));
    edit_ = button("EditCerereB", QStringLiteral("&Modifica cerere"));
    delete_ = button("DelCerereB", QStringLiteral("&Sterge cerere"));
    dateButton_ = button("BitBtn8", QStringLiteral("Modifica &Data cereri"));
    auto* months = button("BitBtn4", QStringLiteral("Modifica Nr.luni ajutor"));
    auto* rollOver = button("BitBtn12", QStringLiteral("Adau&ga cereri din alta luna"));
    auto* unroll = button("BitBtn13", QStringLiteral("Sterge cereri din alta luna"));
    auto* number = button("BitBtn5", QStringLiteral("&Numeroteaza dispozitiile"));
    auto* dispAp = button("DispAp", QStringLiteral("Listeaza Dispozitii"));
    listCerere_ = button("ListCerere", QStringLiteral("Listeaza cerere"));
    auto* referate = button("BitBtn10", QStringLiteral("Listeaza Re&ferate"));
    auto* payments = button("BitBtn7", QStringLiteral("Situatie Plati"));
    auto* exportB = button("BitBtn9", QStringLiteral("E&xporta tabel"));
    auto* persons = button("BitBtn14", QStringLiteral("Export DBF persoane"));
    anchAdd_ = button("AnchAdd", QStringLiteral("Adauga"));
    anchShow_ = button("AnchShow", QStringLiteral("Arata"));
    anchDel_ = button("AnchDel", QStringLiteral("Sterge"));

    auto* dispMenu = new QMenu(dispAp);
    dispMenu->setObjectName(QStringLiteral("DispMenu"));
    const QString single = QStringLiteral("Dispozitie Unica de Stabilire");
    dispMenu->addAction(single, this, &TCereriF::singleDecisionClick);
    // The status is captured by value, because the loop variable is long gone when the clerk picks
    // the entry.
    for (const DecisionStatus status : {DecisionStatus::Approved, DecisionStatus::Modified,
                                        DecisionStatus::Ceased, DecisionStatus::Rejected})
        dispMenu->addAction(decisionKind(status).menuText, this, [this, status] { decisionsClick(status); });
    // A button with a menu opens it on a click, which is why this one and ListCerere have no
    // clicked connection below.
    dispAp->setMenu(dispMenu);
    auto* formMenu = new QMenu(listCerere_);
    formMenu->setObjectName(QStringLiteral("CerereMenu"));
    formMenu->addAction(QStringLiteral("Anexa 26"), this, [this] { paperClick(ApplicationPaper::Form); });
    formMenu->addAction(QStringLiteral("Anexa 2 - Forma prescurtata"), this,
                        [this] { paperClick(ApplicationPaper::ShortForm); });
    listCerere_->setMenu(formMenu);

    connect(add_, &QPushButton::clicked, this, &TCereriF::BitBtn1Click);
    connect(edit_, &QPushButton::clicked, this, &TCereriF::EditCerereBClick);
    connect(delete_, &QPushButton::clicked, this, &TCereriF::DelCerereBClick);
    connect(dateButton_, &QPushButton::clicked, this, &TCereriF::BitBtn8Click);
    connect(months, &QPushButton::clicked, this, &TCereriF::BitBtn4Click);
    connect(rollOver, &QPushButton::clicked, this, &TCereriF::BitBtn12Click);
    connect(unroll, &QPushButton::clicked, this, &TCereriF::BitBtn13Click);
    connect(exportB, &QPushButton::clicked, this, &TCereriF::BitBtn9Click);
    connect(persons, &QPushButton::clicked, this, &TCereriF::BitBtn14Click);
    // Kept as a member because BitBtn5Click hands the button on to numberDecisions.
    numberButton_ = number;
    connect(number, &QPushButton::clicked, this, &TCereriF::BitBtn5Click);
    connect(referate, &QPushButton::clicked, this, &TCereriF::BitBtn10Click);
    connect(anchAdd_, &QPushButton::clicked, this, &TCereriF::AnchAddClick);
    connect(anchShow_, &QPushButton::clicked, this, &TCereriF::AnchShowClick);
    connect(anchDel_, &QPushButton::clicked, this, &TCereriF::AnchDelClick);
    connect(payments, &QPushButton::clicked, this, &TCereriF::BitBtn7Click);

    // Puts the buttons side by side in a titled box, which becomes their parent in place of the
    // window.
    auto group = [this](const QString& title, const QList<QPushButton*>& buttons) {
        auto* box = new QGroupBox(title, this);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(6, 4, 6, 6);
        l->setSpacing(4);
        for (QPushButton* b : buttons)
            l->addWidget(b);
        return box;
    };

    auto* top = new QHBoxLayout;
    top->addWidget(heading_);
    top->addStretch();
    top->addWidget(month_);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_);
    searchRow->addStretch();
    searchRow->addWidget(countLabel);
    searchRow->addWidget(count_);

    // rows of groups no wider than a 1024 pixels wide screen
    auto* row1 = new QHBoxLayout;
    row1->addWidget(group(QStringLiteral("Cereri"), {add_, edit_, delete_, dateButton_, months}));
    row1->addWidget(group(QStringLiteral("Cereri din alta luna"), {rollOver, unroll}));
    row1->addStretch();
    auto* row2 = new QHBoxLayout;
    row2->addWidget(
        group(QStringLiteral("Dispozitii si documente"), {number, dispAp, listCerere_, referate, payments}));
    row2->addWidget(group(QStringLiteral("Anchete"), {anchAdd_, anchShow_, anchDel_}));
    row2->addStretch();
    auto* row3 = new QHBoxLayout;
    row3->addWidget(group(QStringLiteral("Export"), {exportB, persons}));
    row3->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addLayout(searchRow);
    // The only stretch in this layout, so a taller window shows more rows and the button groups
    // keep their height.
    layout->addWidget(grid_, 1);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addLayout(row3);
    // No list is open yet, so this starts the buttons that need a row as disabled.
    updateButtons();
}

// The list is open only while the dialog runs. prepare() and finish() belong together: what the
// first opens, the second closes.
int TCereriF::execute() {
    prepare();
    const int r = exec();
    finish();
    return r;
}

void TCereriF::prepare() {
    month_->setText(QStringLiteral("Luna de lucru: ") + ctx_.workingMonth());
    // ctx_.db is dereferenced, so the database must be there before the window opens. The result
    // of runGuarded is not looked at: after a failed opening the lines below still bring the grid,
    // the count and the buttons in line with list_.
    runGuarded(ctx_.ask(), [&] { list_.open(*ctx_.db, ctx_.workingMonthCode()); });
    // the search text of the last opening stays in force
    list_.setSearch(search_->text());
    model_->reload();
    selectRow(0);
    showCount();
    grid_->setFocus();
}

void TCereriF::finish() {
    list_.close();
    // Reloading after the close empties the grid, so that no rows of a closed list stay on show.
    model_->reload();
    updateButtons();
}

// Gives 0 when no row is selected, and the callers take 0 as "nothing to do" or "no row to find
// again".
qint64 TCereriF::selectedNrcrt() const {
    const int r = selectedRow();
    return r < 0 ? 0 : list_.nrcrt(r);
}

int TCereriF::selectedRow() const {
    // The index is also checked against the list, because list_ may have become shorter while the
    // grid still holds its old position. The answer is then -1.
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() && i.row() < list_.count() ? i.row() : -1;
}

// Brings the row into range: with 10 applications, row 12 becomes 9 and -1 becomes 0. An empty
// list is handled first, as it has no valid row and the selection must be cleared.
void TCereriF::selectRow(int row) {
    if (list_.count() == 0) {
        grid_->setCurrentIndex({});
        grid_->clearSelection();
    } else {
        row = qBound(0, row, list_.count() - 1);
        // Stays in the clerk's current column, so that a reread does not scroll a wide grid
        // sideways. Without a current cell the column is -1 and becomes 0.
        const int column = qMax(0, grid_->currentIndex().column());
        const QModelIndex i = model_->index(row, column);
        grid_->setCurrentIndex(i);
        grid_->selectRow(row);
        grid_->scrollTo(i);
    }
    // Called directly because currentRowChanged is not sent when the row stays the same, although
    // the list behind it may have changed.
    updateButtons();
}

// Selects the application with this NRCRT after reading the rows again. For 0, or when the number
// is not among the rows shown, for example because the search text leaves it out, the first row is
// selected.
void TCereriF::reread(qint64 select) {
    runGuarded(ctx_.ask(), [&] { list_.reread(); });
    model_->reload();
    const int row = select ? list_.rowOf(select) : -1;
    selectRow(row < 0 ? 0 : row);
    showCount();
}

// For the actions that work on many applications at once and have no single number to return to.
// On an empty list count() - 1 is -1, which selectRow handles before it looks at the row.
void TCereriF::rereadToLast() {
    runGuarded(ctx_.ask(), [&] { list_.reread(); });
    model_->reload();
    selectRow(list_.count() - 1);
    showCount();
}

void TCereriF::showCount() {
    count_->setText(QString::number(list_.count()));
}

// Covers only the buttons that work on a selected application. "Modifica &Data cereri" stays
// enabled on an empty list, since BitBtn8Click explains the situation with a balloon.
void TCereriF::updateButtons() {
    const bool rows = list_.isOpen() && list_.count() > 0;
    for (QPushButton* b : {edit_, delete_, listCerere_, anchAdd_, anchShow_, anchDel_})
        b->setEnabled(rows);
}

void TCereriF::BitBtn7Click() {
    listare_->paymentSituation();
}

void TCereriF::singleDecisionClick() {
    reportactions::singleDecision(ctx_, *alegeNrDispDialog_);
}

// A double click and Enter do not pass through the button, so its state is checked here; otherwise
// they could start a change that the button itself does not allow.
void TCereriF::modifyIfEnabled() {
    if (edit_->isEnabled()) EditCerereBClick();
}

bool TCereriF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            modifyIfEnabled();
            // The key is used up here, so neither the grid nor the dialog acts on it as well.
            return true;
        }
    }
    // Only refreshes the buttons; the event still goes on to the grid, which needs it.
    if (watched == grid_ && event->type() == QEvent::FocusIn) updateButtons();
    return QDialog::eventFilter(watched, event);
}

void TCereriF::searchChanged(const QString& text) {
    // The number must be read before the new search is set, as the grid's row refers to the old
    // filter. An application at row 7 that moves to row 2 stays selected; one that the text leaves
    // out gives way to the first row.
    const qint64 selected = selectedNrcrt();
    list_.setSearch(text);
    model_->reload();
    const int row = selected ? list_.rowOf(selected) : -1;
    selectRow(row < 0 ? 0 : row);
    showCount();
}

// The header sends the logical section, which is also the model's column, so the right field is
// sorted even after the clerk has moved columns. The month column is left out of sorting.
void TCereriF::titleClicked(int section) {
    if (!list_.isOpen() || list_.count() == 0) return;
    const ListColumn& c = model_->column(section);
    if (c.field == ApplicationList::kMonthColumn) return;
    const qint64 selected = selectedNrcrt();
    bool sorted = false;
    runGuarded(ctx_.ask(), [&] { sorted = list_.sortBy(c.field); });
    // When the sort fails or is declined, the rows, the selection and the count are left as they
    // are.
    if (!sorted) return;
    model_->reload();
    const int row = list_.rowOf(selected);
    selectRow(row < 0 ? 0 : row);
    showCount();
}

// Either a failure or giving up ends the action without a reread. After a save the new application
// is selected by the number the editor returned, unless the current search leaves it out.
void TCereriF::BitBtn1Click() {
    std::optional<qint64> added;
    if (!runGuarded(ctx_.ask(), [&] { added = editor_->add(); }) || !added) return;
    reread(*added);
}

void TCereriF::EditCerereBClick() {
    const qint64 n = selectedNrcrt();
    if (n == 0) return;
    bool saved = false;
    // saved stays false when the clerk gives up, so rows are read again only after a real change.
    if (!runGuarded(ctx_.ask(), [&] { saved = editor_->modify(n); }) || !saved) return;
    reread(n);
}

void TCereriF::DelCerereBClick() {
    const int row = selectedRow();
    if (row < 0) return;
    const qint64 n = list_.nrcrt(row);
    const QString name = list_.value(row, u"SUBSEMN").toString();
    if (!ctx_.ask().ask(QStringLiteral("Stergere cerere"),
                        QStringLiteral("\rDoriti sa stergem cererea lui ") + name + QStringLiteral("?"),
                        kind::Warning))
        return;
    // Taken before the delete, while the rows still have their places. Deleting row 5 selects the
    // application that stood at row 4; for the top row the number is 0 and reread goes to the new
    // first row.
    const qint64 above = row > 0 ? list_.nrcrt(row - 1) : 0;
    runGuarded(ctx_.ask(), [&] { deleteApplication(ctx_, n); });
    // Also runs when the delete failed, so that the grid shows what the table holds now.
    reread(above);
}

void TCereriF::BitBtn8Click() {
    // The button is enabled even without rows, so the empty list has to be caught here before the
    // dialog opens.
    if (!list_.isOpen() || list_.count() == 0) {
        ctx_.ask().balloon(QStringLiteral("Nu aveti afisata nici o cerere!"), dateButton_);
        return;
    }
    const qint64 selected = selectedNrcrt();
    if (!dateDialog_->execute()) return;
    reread(selected);
}

void TCereriF::BitBtn5Click() {
    // Noted before the numbering, which may change the rows. The list is read again only when
    // numberDecisions returns true.
    const qint64 selected = selectedNrcrt();
    if (documents::numberDecisions(ctx_, *nrDispozDialog_, numberButton_,
                                   list_.isOpen() && list_.count() > 0))
        reread(selected);
}

void TCereriF::decisionsClick(DecisionStatus status) {
    documents::listDecisions(ctx_, *listDispDialog_, status);
}

// Does nothing without a selected application. AnchAddClick uses it too, with the inquiry as the
// paper.
void TCereriF::paperClick(ApplicationPaper paper) {
    if (const qint64 n = selectedNrcrt()) documents::showPaper(ctx_, paper, n);
}

void TCereriF::AnchAddClick() {
    paperClick(ApplicationPaper::Inquiry);
}

void TCereriF::AnchShowClick() {
    if (const qint64 n = selectedNrcrt()) documents::showInquiry(ctx_, n);
}

void TCereriF::AnchDelClick() {
    if (const qint64 n = selectedNrcrt()) documents::deleteInquiry(ctx_, n);
}

void TCereriF::BitBtn10Click() {
    documents::listReferate(ctx_, *alegeCereDialog_);
}

void TCereriF::BitBtn4Click() {
    // Checked before the dialog, so the clerk is not asked for a number of months that could not
    // be applied.
    if (!ctx_.month()) {
        ctx_.ask().error(QStringLiteral("Recalculare cereri"), kNoMonthText);
        return;
    }
    if (!monthsDialog_->execute()) return;
    const qint64 selected = selectedNrcrt();
    ContorProgress progress(*contor_);
    // No application number is passed: the change is not limited to the selected row, which is
    // only remembered so that it can be selected again.
    const bool done =
        runGuarded(ctx_.ask(), [&] { changeMonthsOfAid(ctx_, monthsDialog_->months(), progress); });
    // Ends the progress display before the list is read and the message appears. The reread
    // happens after a failure as well; the success message depends on done.
    progress.end();
    reread(selected);
    if (done)
        ctx_.ask().info(QStringLiteral("Modificare Numar luni"),
                        QStringLiteral("Recalcularea s-a incheiat cu succes!"));
}

// Collects what the grid shows: the rows come from the model, so the search and the sort order
// apply, and the columns follow their places on screen.
GridExportData TCereriF::exportData() const {
    GridExportData d;
    d.title = windowTitle();
    d.date = ctx_.today();
    const QHeaderView* header = grid_->horizontalHeader();
    QList<int> sections;
    for (int v = 0; v < header->count(); ++v) {
        // Goes through the visual positions and notes the column standing at each. If the clerk
        // moved column 3 to the front, it is exported first; hidden columns are skipped.
        const int s = header->logicalIndex(v);
        if (!header->isSectionHidden(s)) sections << s;
    }
    // Titles and values are taken from the same list of sections, which keeps each heading above
    // its own column.
    for (int s : sections)
        d.titles << model_->column(s).title;
    d.rows.reserve(model_->rowCount());
    for (int r = 0; r < model_->rowCount(); ++r) {
        QVariantList row;
        row.reserve(sections.size());
        for (int s : sections)
            row << model_->value(r, s);
        d.rows << row;
    }
    return d;
}

void TCereriF::BitBtn9Click() {
    ContorProgress progress(*contor_);
    // The data goes in as a function, so the rows are gathered only when the export calls for
    // them.
    exportGridInteractive(*exportDialog_, ctx_.ask(), ctx_.folders.documents, progress,
                          [this] { return exportData(); }, QStringLiteral("Cereri"),
                          {ctx_.folders.data, ctx_.folders.localData});
}

void TCereriF::BitBtn12Click() {
    const std::optional<QString> source = chooseMonth_(QStringLiteral("Adaugare cereri din luna"));
    if (!source) return;
    ContorProgress progress(*contor_);
    RollOverResult r;
    // Month::parse stands inside the guarded call, so a month text it rejects by throwing is
    // handled like any other failure.
    const bool done = runGuarded(ctx_.ask(), [&] { r = rollOver(ctx_, Month::parse(*source), progress); });
    progress.end();
    // With duplicates the message is shown and the selection is kept; the other outcomes go on to
    // the end, where the last row is selected.
    if (done && r.outcome == RollOverResult::Outcome::Duplicates) {
        ctx_.ask().error(kRollOverTitle, r.message());
        reread(selectedNrcrt());
        return;
    }
    if (done && r.outcome == RollOverResult::Outcome::NoMonth) ctx_.ask().error(kRollOverTitle, kNoMonthText);
    rereadToLast();
}

void TCereriF::BitBtn13Click() {
    const std::optional<QString> chosen = chooseMonth_(QStringLiteral("Sterge cereri din luna"));
    if (!chosen) return;
    ContorProgress progress(*contor_);
    UnrollResult r;
    const bool done = runGuarded(ctx_.ask(), [&] { r = unroll(ctx_, Month::parse(*chosen), progress); });
    // Ends the progress display before a message can come up.
    progress.end();
    if (done && r.noMonth) ctx_.ask().error(QStringLiteral("Stergere Cereri"), kNoMonthText);
    // Reached after success, a missing month and a failure alike, so the grid always matches the
    // table again.
    rereadToLast();
}

void TCereriF::BitBtn14Click() {
    QString path = ctx_.ask().saveFile(QStringLiteral("Unde salvam DBF-ul?"),
                                       QDir::home().filePath(QStringLiteral("Persoane.dbf")),
                                       QStringLiteral("Fisier DBF (*.dbf)"));
    if (path.isEmpty()) return;
    // Completes a name typed without an extension: "Persoane" becomes "Persoane.dbf", while a name
    // that has one is left alone. This must come before the destination check, which has to judge
    // the final path.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dbf");
    const QString title = QStringLiteral("Creare DBF Persoane");
    // An empty text means the place is allowed; otherwise the text is the reason shown to the
    // clerk, and nothing is written.
    if (const QString no = ctx_.destinationRefusal(path); !no.isEmpty()) {
        ctx_.ask().error(title, no);
        return;
    }
    PersonsFile r;
    if (!runGuarded(ctx_.ask(), [&] { r = writePersonsFile(ctx_, path); })) return;
    // A file in use comes back as an outcome and not as a failure of runGuarded, so it needs its
    // own test before success is reported.
    if (r.outcome == PersonsFile::Outcome::InUse) {
        ctx_.ask().error(title, QStringLiteral("\rFisierul ales este in utilizare!"));
        return;
    }
    ctx_.ask().info(title, QStringLiteral("\rFisierul ") + QDir::toNativeSeparators(path) +
                               QStringLiteral(" a fost creat!"));
}

} // namespace fx
