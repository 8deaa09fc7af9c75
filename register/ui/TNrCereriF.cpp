/*
 * Builds the dialog that gives one date to a range of application numbers, and carries out the
 * clerk's request. execute() clears the fields through reset() and then runs the dialog modally.
 * The button handler passes the two numbers and the date to setApplicationDate, and the outcome
 * that comes back picks the message. A refusal leaves the dialog open with what was typed, so
 * accept(), and with it a true from execute(), is reached only after Outcome::Done.
 */
#include "register/ui/TNrCereriF.h"
#include "app/widgets/DateField.h"

#include "app/widgets/GuardedAction.h"
#include "app/widgets/TNumericF.h"
#include "context/AppContext.h"
#include "register/ListOperations.h"

#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace fx {

namespace {
// Cuts any fraction toward zero, so 12.9 gives 12 and 0.5 gives 0.
qint64 whole(const TNumericF* f) {
    return qint64(std::trunc(f->value()));
}
} // namespace

TNrCereriF::TNrCereriF(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TNrCereriF"));
    setWindowTitle(QStringLiteral("Cereri"));
    auto* heading = new QLabel(QStringLiteral("Pune data la cereri"), this);
    heading->setObjectName(QStringLiteral("Titlu"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);

    auto number = [this](const char* name) {
        auto* e = new TNumericF(QString::fromLatin1(name), 10, 0, this);
        e->setMaxLength(10);
        e->setFixedWidth(110);
        return e;
    };
    first_ = number("NrInceput");
    last_ = number("NrSfarsit");
    date_ = new QDateEdit(this);
    date_->setObjectName(QStringLiteral("DataPusa"));
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    useRomanianCalendar(*date_);
    date_->setFixedWidth(110);

    auto* grid = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {
        {"incepand cu cererea nr.", first_}, {"terminand cu cererea nr.", last_}, {"data de pus", date_}};
    int r = 0;
    for (const auto& [text, field] : rows) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(field);
        grid->addWidget(l, r, 0);
        grid->addWidget(field, r, 1);
        ++r;
    }
    grid->setColumnStretch(2, 1);

    auto* put = new QPushButton(QStringLiteral("&Pune Data"), this);
    put->setObjectName(QStringLiteral("PuneDataB"));
    auto* cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    cancel->setObjectName(QStringLiteral("RenuntB"));
    // QDialog makes its push buttons auto-default, so Enter in a field would press one of them.
    // With this off, Enter there cannot set the dates by accident.
    for (QPushButton* b : {put, cancel})
        b->setAutoDefault(false);
    connect(put, &QPushButton::clicked, this, &TNrCereriF::putDateClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(put);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Must come after the layouts are filled, since sizeHint() is computed from them. The width is
    // at least 340: a hint of 300 becomes 340, one of 400 stays, and the height is the hint's.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

void TNrCereriF::reset() {
    first_->setValue(0);
    last_->setValue(0);
    date_->setDate(ctx_.today());
    first_->setFocus();
}

bool TNrCereriF::execute() {
    reset();
    return exec() == QDialog::Accepted;
}

void TNrCereriF::putDateClicked() {
    DateRange r;
    Prompts& prompts = ctx_.ask();
    // The lambda fills r by reference. When runGuarded returns false r holds no usable outcome, so
    // the dialog closes as rejected before the switch reads it.
    if (!runGuarded(prompts,
                    [&] { r = setApplicationDate(ctx_, whole(first_), whole(last_), date_->date()); })) {
        reject();
        return;
    }
    // Each refusal returns from its own case, and only Done breaks out to the success message. A
    // new outcome needs a returning case too, or it would be reported as done.
    switch (r.outcome) {
    case DateRange::Outcome::FirstIsZero:
        prompts.balloon(QStringLiteral("Numar incorect!"), first_);
        return;
    case DateRange::Outcome::LastIsZero:
        prompts.balloon(QStringLiteral("Numar incorect!"), last_);
        return;
    case DateRange::Outcome::LastBeforeFirst:
        prompts.balloon(QStringLiteral("Intervalul ales este incorect!"), first_);
        return;
    case DateRange::Outcome::NoMonth:
        prompts.error(QStringLiteral("Cereri"),
                      QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!"));
        return;
    case DateRange::Outcome::Done:
        break;
    }
    prompts.info(QStringLiteral("Cereri"), QStringLiteral("Cererilor specificate li s-a setat data."));
    accept();
}

} // namespace fx
