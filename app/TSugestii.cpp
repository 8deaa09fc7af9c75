/*
 * Collects a sender's details and a message, checks them and sends them. execute() fills the
 * fields through prepare() and runs the dialog; MemoButClick() checks and sends while the dialog
 * is still open, then closes it. The outcome travels in attempted_ and sent_, which execute()
 * reads after exec() to tell a cancelled dialog, a failed sending and a successful one apart.
 * Sender details are read from the machine settings on opening and written back only after
 * success.
 */
#include "app/TSugestii.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/LetterCaseValidator.h"
#include "backup/net/Suggestion.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "register/InputChecks.h"
#include "store/NetworkSettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

namespace {
const QString kTitle = QStringLiteral("Transmitere Sugestie");
} // namespace

// contor may be null; the message is then sent without a progress display.
TSugestii::TSugestii(AppContext& ctx, TContor* contor, QWidget* parent)
    : QDialog(parent), ctx_(ctx), contor_(contor) {
    setObjectName(QStringLiteral("TSugestii"));
    setWindowTitle(QStringLiteral("Trimitere sugestie"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The length limit also applies to setText(), so a remembered value that is too long is cut
    // when prepare() puts it in.
    auto edit = [this](const char* name, int max) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(max);
        return e;
    };
    nume_ = edit("nume", 60);
    telefon_ = edit("telefon_fax", 10);
    LetterCaseValidator::install(telefon_, LetterCaseValidator::Upper);
    mail_ = edit("mail", 60);
    comuna_ = edit("comuna", 60);
    LetterCaseValidator::install(comuna_, LetterCaseValidator::Upper);
    form->addRow(QStringLiteral("Numele dvs."), nume_);
    auto* phoneRow = new QHBoxLayout;
    phoneRow->addWidget(telefon_);
    auto* sample = new QLabel(QStringLiteral("exemplu. 0722123456"), this);
    sample->setObjectName(QStringLiteral("Label6"));
    phoneRow->addWidget(sample);
    phoneRow->addStretch();
    form->addRow(QStringLiteral("Telefon"), phoneRow);
    form->addRow(QStringLiteral("Email"), mail_);
    form->addRow(QStringLiteral("Localitate / Judet"), comuna_);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Sugestia dvs."), this));
    produs_ = new QPlainTextEdit(this);
    produs_->setObjectName(QStringLiteral("produs"));
    produs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    produs_->setMinimumSize(480, 180);
    layout->addWidget(produs_);
    auto* buttons = new QHBoxLayout;
    auto* send = new QPushButton(QStringLiteral("&Trimite sugestia"), this);
    send->setObjectName(QStringLiteral("MemoBut"));
    // Without this, Enter in a line edit could press the button and send the message early.
    send->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    new EnterMovesOn(this, {nume_, telefon_, mail_, comuna_});
    connect(send, &QPushButton::clicked, this, &TSugestii::MemoButClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSugestii::prepare() {
    nume_->setText(ctx_.files.readMachineText(QStringLiteral("SugestieNume")));
    telefon_->setText(ctx_.files.readMachineText(QStringLiteral("Telefon_fax")));
    mail_->setText(ctx_.files.readMachineText(QStringLiteral("Mail")));
    comuna_->setText(ctx_.files.readMachineText(QStringLiteral("SugestieComuna")));
    // Blanks alone count as empty. The default repeats the locality: localit "A" and county "B"
    // give "A / A / B", cut at the field's 60 characters.
    if (comuna_->text().trimmed().isEmpty()) {
        const QString uat = ctx_.settings.localit;
        comuna_->setText(uat + QStringLiteral(" / ") + uat + QStringLiteral(" / ") +
                         ctx_.settings.judetName());
    }
    // Both flags are cleared because the same object can be opened again and would otherwise
    // report the previous run. produs_ is left alone, so a message that failed to go out is still
    // there next time.
    attempted_ = sent_ = false;
    nume_->setFocus();
}

bool TSugestii::execute() {
    prepare();
    exec();
    // Closing without a sending that got past the checks ends silently, with nothing stored.
    if (!attempted_) return false;
    if (sent_) {
        ctx_.files.writeMachineText(QStringLiteral("SugestieNume"), nume_->text());
        ctx_.files.writeMachineText(QStringLiteral("telefon_fax"), telefon_->text());
        ctx_.files.writeMachineText(QStringLiteral("mail"), mail_->text());
        ctx_.files.writeMachineText(QStringLiteral("SugestieComuna"), comuna_->text());
        produs_->clear();
        ctx_.ask().info(kTitle,
                        QStringLiteral("Mesajul a fost transmis!\rRaspunsul il veti primi in curand in "
                                       "emailul dvs. sau la telefon.\rVa multumim!"));
    } else {
        ctx_.ask().error(kTitle,
                         QStringLiteral("Mesajul nu poate fi transmis!\rVerificati daca aveti internet sau "
                                        "daca nu ati restrictionat accesul la internet al programului!"));
    }
    return sent_;
}

// The checks run from top to bottom. The first failure shows a balloon at its field and returns
// with the dialog still open and attempted_ unchanged.
void TSugestii::MemoButClick() {
    // The cleaned text goes back into the field, so what is checked, shown, sent and later
    // remembered is the same. At least three characters are needed: "Ana" passes, "Al" is refused.
    nume_->setText(cleanText(nume_->text()));
    if (nume_->text().size() <= 2) {
        ctx_.ask().balloon(QStringLiteral("Nume incorect!"), nume_);
        return;
    }
    telefon_->setText(cleanText(telefon_->text()));
    if (!isPhoneNumber(telefon_->text())) {
        ctx_.ask().balloon(QStringLiteral("Telefon incorect!"), telefon_);
        return;
    }
    if (!isEmailAddress(mail_->text())) {
        ctx_.ask().balloon(QStringLiteral("Email incorect!"), mail_);
        return;
    }
    // The message is passed as a list of lines; an empty text still gives a list with one empty
    // line.
    const Suggestion s({nume_->text(), telefon_->text(), mail_->text(), comuna_->text()},
                       produs_->toPlainText().split(QLatin1Char('\n')));
    if (!s.isLongEnough()) {
        ctx_.ask().balloon(QStringLiteral("Sugestia dvs e prea scurta!"), produs_);
        return;
    }
    // Two steps are announced: position 1 is set before send(), position 2 once it has returned.
    std::unique_ptr<ContorProgress> progress;
    if (contor_) {
        progress = std::make_unique<ContorProgress>(*contor_);
        progress->begin(QStringLiteral("Transmit mesajul..."), 2);
        progress->setPosition(1);
    }
    // Set before the result is known, so a failed sending also counts as an attempt and execute()
    // reports it.
    attempted_ = true;
    sent_ = s.send(NetworkSettings::load(ctx_.files.local()), ctx_.folders.program);
    if (progress) {
        progress->setPosition(2);
        progress->end();
    }
    // The dialog closes on failure too; execute() ignores the dialog's own result and shows the
    // message that fits sent_.
    accept();
}

} // namespace fx
