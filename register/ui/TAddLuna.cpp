/*
 * Builds a modal dialog that offers the months of a list, leaving out the working month, and hands
 * back the text that was picked. choose() refills the combo box, runs the dialog and tells whether
 * it was accepted; month() then reads the combo box, so callers use it after choose() has returned
 * true.
 */
#include "register/ui/TAddLuna.h"

#include "context/AppContext.h"
#include "register/MonthList.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TAddLuna::TAddLuna(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TAddLuna"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("ComboBox1"));
    auto* label = new QLabel(QStringLiteral("Alegeti luna"), this);
    label->setBuddy(list_);
    auto* ales = new QPushButton(QStringLiteral("&Am ales luna"), this);
    ales->setObjectName(QStringLiteral("BitBtn1"));
    ales->setDefault(true);
    auto* renunt = new QPushButton(QStringLiteral("Renunt"), this);
    renunt->setObjectName(QStringLiteral("BitBtn2"));
    // Push buttons in a QDialog are auto-default, so a focused Renunt would otherwise take Enter
    // over from the default button.
    renunt->setAutoDefault(false);
    for (QPushButton* b : {ales, renunt})
        b->setMinimumWidth(b->sizeHint().width() + 12);
    connect(ales, &QPushButton::clicked, this, &TAddLuna::BitBtn1Click);
    connect(renunt, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ales);
    buttons->addWidget(renunt);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TAddLuna::choose(const QString& caption) {
    setWindowTitle(caption);
    // wide enough for the caption the caller gives
    QFont bold = font();
    bold.setBold(true);
    list_->setMinimumWidth(qMax(QFontMetrics(bold).horizontalAdvance(caption) + 40,
                                list_->fontMetrics().horizontalAdvance(QStringLiteral("00.00000")) + 48));
    if (const auto months = readMonthList(ctx_.folders.data)) {
        // The working month is left out only while refilling, so entries kept from an earlier
        // showing were filtered against the working month of that time.
        list_->clear();
        for (const QString& m : *months)
            if (m != ctx_.workingMonth()) list_->addItem(m);
    }
    // With no entries the index is -1, month() is empty and BitBtn1Click() refuses to accept.
    list_->setCurrentIndex(list_->count() > 0 ? 0 : -1);
    list_->setFocus();
    return exec() == QDialog::Accepted;
}

QString TAddLuna::month() const {
    return list_->currentText();
}

void TAddLuna::BitBtn1Click() {
    if (month().isEmpty()) return ctx_.ask().balloon(QStringLiteral("Alegeti mai intai o luna!"), list_);
    accept();
}

} // namespace fx
