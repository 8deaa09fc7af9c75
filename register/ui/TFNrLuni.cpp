/*
 * Asks for one new number of months and hands it on only when it passes the check. The button and
 * Enter in the field both run that check: a good number is stored and closes the dialog as
 * accepted, a refused one leaves it open. Callers read months() after execute() has returned true,
 * because a cancelled opening still holds the number accepted before.
 */
#include "register/ui/TFNrLuni.h"

#include "app/widgets/TNumericF.h"
#include "base/Prompts.h"
#include "register/ListOperations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace fx {

TFNrLuni::TFNrLuni(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName(QStringLiteral("TFNrLuni"));
    setWindowTitle(QStringLiteral("Modificare Nr.luni"));
    auto* label = new QLabel(QStringLiteral("Noul numar de luni"), this);
    field_ = new TNumericF(QStringLiteral("NrLuniE"), 1, 0, this);
    field_->setMaxLength(1);
    field_->setFixedWidth(48);
    label->setBuddy(field_);
    field_->installEventFilter(this);

    auto* modify = new QPushButton(QStringLiteral("&Modifica"), this);
    modify->setObjectName(QStringLiteral("ModificaB"));
    auto* cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    cancel->setObjectName(QStringLiteral("RenuntB"));
    for (QPushButton* b : {modify, cancel})
        b->setAutoDefault(false);
    connect(modify, &QPushButton::clicked, this, &TFNrLuni::modifyClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field_);
    row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(modify);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

bool TFNrLuni::execute() {
    field_->setFocus();
    field_->selectAll();
    return exec() == QDialog::Accepted;
}

void TFNrLuni::modifyClicked() {
    const QString text = field_->text().trimmed();
    // An empty field counts as 0. The floor test comes before the cast so that a fraction is
    // refused and not cut: 2.5 differs from its floor 2, while int(2.5) alone would be checked as
    // 2.
    const double v = text.isEmpty() ? 0 : field_->value();
    if (v != std::floor(v) || !validMonthsOfAid(int(v))) {
        prompts_.balloon(QStringLiteral("Numar de luni incorect!"), field_);
        return;
    }
    months_ = int(v);
    accept();
}

bool TFNrLuni::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the key press here, so neither the field nor the dialog handles Enter a
    // second time. Qt reports the main key as Key_Return and the keypad key as Key_Enter.
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            modifyClicked();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace fx
