/*
 * Asks for a month and returns it as text, such as "03.2024". ask() refreshes the year, blocks in
 * exec() and builds the text from the two fields after an accept. The accept happens only in
 * BitBtn1Click(), once the year has passed its check; the other button and Escape end in a reject,
 * which gives an empty string.
 */
#include "register/ui/TAdaugaF.h"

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

TAdaugaF::TAdaugaF(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TAdaugaF"));
    setWindowTitle(QStringLiteral("Adaugare Luna"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    luna_ = new QComboBox(this);
    luna_->setObjectName(QStringLiteral("ComboBox1"));
    // Two digits with a leading zero, since ask() puts the item's text straight into its result.
    for (int m = 1; m <= 12; ++m)
        luna_->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    luna_->setCurrentIndex(0);
    anul_ = new TNumericF(QStringLiteral("AnulE"), 4, 0, this);
    anul_->setReadOnly(true);
    anul_->setFixedWidth(anul_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    anul_->setValue(ctx_.today().year());

    auto* adauga = new QPushButton(QStringLiteral("&Adauga"), this);
    adauga->setObjectName(QStringLiteral("BitBtn1"));
    // Enter presses this button; the other one gives up autoDefault so that it does not take over.
    adauga->setDefault(true);
    auto* renunta = new QPushButton(QStringLiteral("&Renunta"), this);
    renunta->setObjectName(QStringLiteral("BitBtn2"));
    renunta->setAutoDefault(false);
    for (QPushButton* b : {adauga, renunta})
        b->setMinimumWidth(b->sizeHint().width() + 12);
    connect(adauga, &QPushButton::clicked, this, &TAdaugaF::BitBtn1Click);
    connect(renunta, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    auto* l1 = new QLabel(QStringLiteral("Luna"), this);
    l1->setBuddy(luna_);
    auto* l2 = new QLabel(QStringLiteral("Anul"), this);
    l2->setBuddy(anul_);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(l2, 0, 1);
    grid->addWidget(luna_, 1, 0);
    grid->addWidget(anul_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(adauga);
    buttons->addWidget(renunta);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TAdaugaF::ask() {
    // Set again on each call, since the dialog may outlive the year it was built in. The month
    // keeps its last choice.
    anul_->setValue(ctx_.today().year());
    luna_->setFocus();
    if (exec() != QDialog::Accepted) return {};
    return luna_->currentText() + QLatin1Char('.') +
           QStringLiteral("%1").arg(int(anul_->value()), 4, 10, QLatin1Char('0'));
}

void TAdaugaF::BitBtn1Click() {
    // A refusal returns without accept(), so the dialog stays open with the balloon at the year.
    if (!isNewMonthYear(int(anul_->value()), ctx_.today().year()))
        return ctx_.ask().balloon(QStringLiteral("Anul este scris gresit!"), anul_);
    accept();
}

} // namespace fx
