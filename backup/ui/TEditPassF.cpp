/*
 * Asks for a new password in a small modal dialog that is kept and used again. ask() empties the
 * field and the stored answer, runs the dialog and returns the stored answer only after an
 * acceptance, which memoreazaClick() grants once the cleaned text is not empty.
 */
#include "backup/ui/TEditPassF.h"

#include "app/widgets/LetterCaseValidator.h"
#include "base/TextTools.h"
#include "context/AppContext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TEditPassF::TEditPassF(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TEditPassF"));
    setWindowTitle(QStringLiteral("Schimbare parola"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Parola noua"), this));
    passN_ = new QLineEdit(this);
    passN_->setObjectName(QStringLiteral("PassN"));
    passN_->setMaxLength(40);
    passN_->setMinimumWidth(220);
    LetterCaseValidator::install(passN_, LetterCaseValidator::Upper);
    row->addWidget(passN_);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&Memoreaza"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto* cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Makes Enter in the field act as the confirming button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TEditPassF::memoreazaClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditPassF::memoreazaClick() {
    const QString text = cleanText(passN_->text());
    // The cleaned text goes back into the field, so the user sees what will be kept, or that
    // nothing was left of blanks.
    passN_->setText(text);
    if (text.isEmpty()) {
        ctx_.ask().balloon(QStringLiteral("Nu ati scris nicio parola!"), passN_);
        return;
    }
    chosen_ = text;
    accept();
}

std::optional<QString> TEditPassF::ask() {
    passN_->clear();
    chosen_.clear();
    passN_->setFocus();
    // Giving up is nullopt, never an empty string, so the caller needs no test for an empty
    // password.
    if (exec() != QDialog::Accepted) return std::nullopt;
    return chosen_;
}

} // namespace fx
