/*
 * Shows the action log in a table that cannot be edited. The constructor ties grid, banded header
 * and model_ together once; after that loadRows() only refills the model and moves the selection.
 * showHistory() wraps a load in a modal run and does not open the window when the load fails.
 */
#include "app/TLogView.h"

#include "base/Error.h"

#include "app/widgets/BandedHeaderView.h"
#include "app/widgets/ScreenFit.h"
#include "context/AppContext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

namespace fx {

TLogView::TLogView(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TLogView"));
    setWindowTitle(QStringLiteral("Istoric modificari date"));
    // The whole set of flags is replaced, which leaves a maximise and a close button but no
    // minimise or context help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    auto* heading = new QLabel(QStringLiteral("Ultimele actiuni facute in program"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    header_ = new BandedHeaderView(grid_);
    grid_->setHorizontalHeader(header_);
    grid_->setModel(&model_);
    header_->addBand(QStringLiteral("Data si ora"), ActionLogModel::Data, ActionLogModel::Ora);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setAlternatingRowColors(true);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    const QFontMetrics fm = grid_->fontMetrics();
    // Widths can be set only once the header has sections, and those come from the model, so this
    // follows setModel(). Measuring sample texts in the grid's font lets the columns grow with it.
    grid_->setColumnWidth(ActionLogModel::Data, fm.horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
    grid_->setColumnWidth(ActionLogModel::Ora, fm.horizontalAdvance(QStringLiteral("00:00:000")) + 12);
    grid_->setColumnWidth(ActionLogModel::Actiunea, fm.horizontalAdvance(QLatin1Char('x')) * 62);
    header_->setStretchLastSection(true);
    header_->setSectionResizeMode(QHeaderView::Interactive);

    close_ = new QPushButton(QStringLiteral("&Inchide"), this);
    close_->setObjectName(QStringLiteral("BitBtn1"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the grid would
    // then close the window.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);

    // At least 760 wide, more when the font is large: three columns totalling 700 with an 'x' of 7
    // pixels give 700 + 140 + 40 = 880.
    resize(qMax(760, grid_->columnWidth(0) + grid_->columnWidth(1) + grid_->columnWidth(2) +
                         fm.horizontalAdvance(QLatin1Char('x')) * 20 + 40),
           480);
}

// ctx_.db must be set before the call, as it is dereferenced directly. A std::exception from the
// load ends here as an error box and false.
bool TLogView::loadRows() {
    try {
        model_.load(*ctx_.db, ctx_.tablePath(QStringLiteral("Log")));
    } catch (const std::exception& e) {
        ctx_.ask().error(windowTitle(), errorText(e));
        return false;
    }
    // An empty log has no last row to select, but still counts as loaded, so the window opens with
    // an empty grid.
    if (model_.rowCount() > 0) {
        const QModelIndex last = model_.index(model_.rowCount() - 1, 0);
        grid_->setCurrentIndex(last);
        grid_->selectRow(last.row());
        grid_->scrollTo(last, QAbstractItemView::PositionAtBottom);
    }
    grid_->setFocus();
    return true;
}

void TLogView::showHistory() {
    if (!loadRows()) return;
    exec();
    // exec() returns only after the window has closed, so the rows are no longer on view when they
    // are dropped.
    model_.clear();
}

void TLogView::showEvent(QShowEvent* event) {
    centreOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace fx
