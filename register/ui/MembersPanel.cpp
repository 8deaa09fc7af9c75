/*
 * Lists the members of one application and writes each addition, change and deletion straight to
 * the table named in showMembers(), which therefore has to be called before a member can be added.
 * The three actions share one path: the dialog or a question, a guarded write, reread(), then
 * membersChanged(). Row r of the grid is members_[r], and the selected member is found through
 * that index. reread() replaces members_, so a member is carried across it by its nrom and not by
 * a pointer.
 */
#include "register/ui/MembersPanel.h"

#include "app/widgets/GuardedAction.h"
#include "context/AppContext.h"
#include "register/ui/TAddMembru.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fx {

MembersPanel::MembersPanel(AppContext& ctx, TAddMembru& dialog, QWidget* parent)
    : QGroupBox(QStringLiteral("LISTA MEMBRILOR"), parent), ctx_(ctx), dialog_(dialog) {
    setObjectName(QStringLiteral("PanelMembri"));
    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(QStringLiteral("GridMembri"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Titular"), QStringLiteral("CNP"),
                                      QStringLiteral("Venit"), QStringLiteral("Calitate")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    // The row height follows the font, with 6 pixels to spare, so larger text is not cut.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    // the widths are set by fitColumns(), as the rows and the view's width change
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The viewport is watched and not the grid, since a vertical scroll bar appearing narrows the
    // viewport while the grid keeps its size.
    grid_->viewport()->installEventFilter(this);
    grid_->setAlternatingRowColors(true);
    grid_->setTabKeyNavigation(false);

    actualizare_ = new QCheckBox(QStringLiteral("Actualizare in cerere"), this);
    actualizare_->setObjectName(QStringLiteral("Actualizare"));
    add_ = new QPushButton(QStringLiteral("Adauga membru"), this);
    add_->setObjectName(QStringLiteral("BitBtn3"));
    modify_ = new QPushButton(QStringLiteral("Modifica membru"), this);
    modify_->setObjectName(QStringLiteral("BitBtn4"));
    remove_ = new QPushButton(QStringLiteral("Sterge membru"), this);
    remove_->setObjectName(QStringLiteral("BitBtn5"));
    // Inside a QDialog push buttons are auto-default, and Enter could then press one of these
    // while the clerk is typing elsewhere.
    for (QPushButton* b : {add_, modify_, remove_})
        b->setAutoDefault(false);

    // two rows of buttons: the panel stays narrow enough for a 1024 pixels wide window
    auto* buttons = new QGridLayout;
    buttons->addWidget(add_, 0, 0);
    buttons->addWidget(modify_, 0, 1);
    buttons->addWidget(remove_, 1, 1);
    auto* all = new QVBoxLayout(this);
    all->addWidget(grid_, 1);
    all->addWidget(actualizare_);
    all->addLayout(buttons);

    setTabOrder(grid_, actualizare_);
    setTabOrder(actualizare_, add_);
    setTabOrder(add_, modify_);
    setTabOrder(modify_, remove_);

    connect(add_, &QPushButton::clicked, this, &MembersPanel::addClicked);
    connect(modify_, &QPushButton::clicked, this, &MembersPanel::modifyClicked);
    connect(remove_, &QPushButton::clicked, this, &MembersPanel::deleteClicked);
    connect(grid_, &QTableWidget::itemSelectionChanged, this, &MembersPanel::selectionMoved);
    // The cell's position is dropped: modifyClicked() works from the selected row.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { modifyClicked(); });
}

void MembersPanel::showMembers(const QString& table, qint64 nrcrt) {
    table_ = table;
    nrcrt_ = nrcrt;
    reread(0);
}

// A positive nrom selects that member again, -1 the last row; 0, or a member no longer there,
// selects the first row.
void MembersPanel::reread(qint64 nrom) {
    members_.clear();
    // The list is emptied beforehand, so a failed read shows its error and leaves an empty grid,
    // not the rows of the previous application.
    if (!table_.isEmpty()) runGuarded(ctx_.ask(), [&] { members_ = membersOf(*ctx_.db, table_, nrcrt_); });
    grid_->setRowCount(int(members_.size()));
    // The C locale writes 1234.5 as "1234.50", with a point and no thousands separator, whatever
    // the computer's settings.
    const QLocale c = QLocale::c();
    // With three members -1 gives row 2; with none it gives -1 again, and nothing is selected.
    int place = nrom == -1 ? int(members_.size()) - 1 : -1;
    for (int r = 0; r < members_.size(); ++r) {
        const Member& m = members_[r];
        auto* venit = new QTableWidgetItem(c.toString(m.venit, 'f', 2));
        venit->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* titular = new QTableWidgetItem(m.titular);
        titular->setToolTip(m.titular); // a name too long for its column is shown whole here
        grid_->setItem(r, 0, titular);
        grid_->setItem(r, 1, new QTableWidgetItem(m.cnp));
        grid_->setItem(r, 2, venit);
        grid_->setItem(r, 3, new QTableWidgetItem(m.calitate));
        if (nrom > 0 && m.nrom == nrom) place = r;
    }
    fitColumns();
    if (place >= 0)
        grid_->selectRow(place);
    else if (!members_.isEmpty())
        grid_->selectRow(0);
    // Called directly because itemSelectionChanged need not fire here, as when the list was empty
    // and stays so; the buttons would then keep an outdated state.
    selectionMoved();
}

// The code, the income and the role as wide as their widest text, always whole; the names take
// what the view has left, a name too long for it ending in "..." (whole in its tooltip). Only when
// the view has not even room for a short name does the table scroll sideways.
void MembersPanel::fitColumns() {
    QHeaderView* header = grid_->horizontalHeader();
    // QTableView makes sizeHintForColumn protected while QAbstractItemView has it public, hence
    // the reference to the base class.
    const QAbstractItemView& view = *grid_;
    auto contents = [&](int c) { return qMax(view.sizeHintForColumn(c), header->sectionSizeHint(c)); };
    int others = 0;
    for (int c = 1; c < grid_->columnCount(); ++c) {
        grid_->setColumnWidth(c, contents(c));
        // The width is read back because the header may not grant exactly what was asked, for
        // instance below its minimum section size.
        others += grid_->columnWidth(c);
    }
    const int shortName = grid_->fontMetrics().horizontalAdvance(QStringLiteral("POPESCU ANA"));
    // With names needing 200 pixels, a short name 90 and the other columns 250, a view of 400
    // gives the names 150. A view of 300 would leave 50, so they get 90 and the table scrolls.
    grid_->setColumnWidth(0, qMax(qMin(contents(0), shortName), grid_->viewport()->width() - others));
}

bool MembersPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->viewport() && event->type() == QEvent::Resize) fitColumns();
    return QGroupBox::eventFilter(watched, event);
}

// The current row can outlast the selection, so both are tested. The range test covers a signal
// arriving inside reread() while the grid and members_ differ in length. The pointer holds only
// until the next reread().
const Member* MembersPanel::selected() const {
    const int r = grid_->currentRow();
    const auto rows = grid_->selectionModel()->selectedRows();
    if (rows.isEmpty() || r < 0 || r >= members_.size()) return nullptr;
    return &members_[r];
}

void MembersPanel::selectionMoved() {
    const bool one = selected() != nullptr;
    modify_->setEnabled(one);
    remove_->setEnabled(one);
}

void MembersPanel::addClicked() {
    // Without an applicant callback the proposal starts from an empty name and CNP.
    const auto [name, cnp] = applicant ? applicant() : std::pair<QString, QString>{};
    dialog_.setMember(proposedMember(name, cnp, members_.isEmpty()));
    if (!dialog_.ask(QStringLiteral("Adauga membru"), 0)) return;
    qint64 nrom = 0;
    Counters counters = ctx_.counters();
    // When the write fails the error has been shown; the list stays as it is and no change is
    // announced.
    if (!runGuarded(ctx_.ask(),
                    [&] { nrom = addMember(*ctx_.db, table_, counters, nrcrt_, dialog_.member()); }))
        return;
    reread(nrom);
    emit membersChanged();
}

void MembersPanel::modifyClicked() {
    const Member* m = selected();
    // A double-click gets here without the button, so the button's disabled state has to be tested
    // as well.
    if (!m || !modify_->isEnabled()) return;
    // Copied before the dialog opens, so that the write and the reselection do not depend on m
    // still pointing into members_.
    const qint64 nrom = m->nrom;
    dialog_.setMember(*m);
    if (!dialog_.ask(QStringLiteral("Modificare membru"), nrom)) return;
    if (!runGuarded(ctx_.ask(), [&] { changeMember(*ctx_.db, table_, nrom, dialog_.member()); })) return;
    reread(nrom);
    emit membersChanged();
}

void MembersPanel::deleteClicked() {
    const Member* m = selected();
    if (!m) return;
    const qint64 nrom = m->nrom;
    if (!ctx_.ask().ask(QStringLiteral("Stergere Membru"),
                        QStringLiteral("Stergeti pe ") + m->titular + QStringLiteral(" ?")))
        return;
    if (!runGuarded(ctx_.ask(), [&] { deleteMember(*ctx_.db, table_, nrom); })) return;
    // The deleted member cannot be selected again, so the first remaining row is.
    reread(0);
    emit membersChanged();
}

} // namespace fx
