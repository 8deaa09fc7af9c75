/*
 * Asks for a month in a modal dialog, with a year when the caller wants one. Callers run choose(),
 * which picks one of two month lists and shows or hides the year, then read the answer from the
 * getters once it returns true. Both lists live in the dialog all the time and keep their own
 * selection, so the getter must match the list that was shown: monthNumber() reads the
 * heating-season list and monthName() the whole-year one.
 */
#include "register/ui/TSelLuna.h"

#include "app/widgets/TNumericF.h"
#include "context/AppContext.h"
#include "register/MonthList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TSelLuna::TSelLuna(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TSelLuna"));
    setWindowTitle(QStringLiteral("Alegeti luna"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    plLuna_ = new QComboBox(this);
    plLuna_->setObjectName(QStringLiteral("PlLuna"));
    plLuna_->addItems(heatingSeasonMonthNames());
    plLuna_->setCurrentIndex(0);
    luna12_ = new QComboBox(this);
    luna12_->setObjectName(QStringLiteral("Luna12"));
    luna12_->addItems(yearMonthNames());
    luna12_->setCurrentIndex(0);
    luna12_->setVisible(false);
    anulE_ = new TNumericF(QStringLiteral("AnulE"), 4, 0, this);
    anulE_->setValue(ctx_.today().year());
    anulE_->setFixedWidth(anulE_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    anulLabel_ = new QLabel(QStringLiteral("Anul"), this);
    anulLabel_->setBuddy(anulE_);

    auto* ales = new QPushButton(QStringLiteral("Am ales"), this);
    ales->setObjectName(QStringLiteral("BitBtn1"));
    ales->setDefault(true);
    auto* renunt = new QPushButton(QStringLiteral("Renunt"), this);
    renunt->setObjectName(QStringLiteral("BitBtn2"));
    renunt->setAutoDefault(false);
    for (QPushButton* b : {ales, renunt})
        b->setMinimumWidth(b->sizeHint().width() + 12);
    connect(ales, &QPushButton::clicked, this, &TSelLuna::BitBtn1Click);
    connect(renunt, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Plati pentru luna"), this), 0, 0);
    grid->addWidget(anulLabel_, 0, 1);
    grid->addWidget(plLuna_, 1, 0);
    // Shares the cell of plLuna_: choose() shows just one of the two, so the month keeps its place
    // on the form.
    grid->addWidget(luna12_, 1, 0);
    grid->addWidget(anulE_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ales);
    buttons->addWidget(renunt);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The window follows its size hint, so it shrinks or grows when choose() hides or shows the
    // year.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TSelLuna::choose(bool askYear, bool wholeYear) {
    askYear_ = askYear;
    plLuna_->setVisible(!wholeYear);
    luna12_->setVisible(wholeYear);
    anulLabel_->setVisible(askYear);
    anulE_->setVisible(askYear);
    (wholeYear ? luna12_ : plLuna_)->setFocus();
    return exec() == QDialog::Accepted;
}

QString TSelLuna::monthNumber() const {
    return heatingSeasonMonthNumber(plLuna_->currentIndex());
}

QString TSelLuna::monthName() const {
    return luna12_->currentText();
}

int TSelLuna::year() const {
    return int(anulE_->value());
}

void TSelLuna::BitBtn1Click() {
    // The year is checked only when it was asked for. A refusal returns before accept(), so the
    // dialog stays open with the balloon at the year field.
    if (askYear_ && !isPaymentYear(year(), ctx_.today().year()))
        return ctx_.ask().balloon(QStringLiteral("An incorect!"), anulE_);
    accept();
}

} // namespace fx
