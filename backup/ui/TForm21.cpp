/*
 * Shows the dialog with three ways to copy the data: into a save file, back from one, or through
 * the remote copy. In each slot the questions that can still be declined come first and leave the
 * dialog open; after hide() the work runs and reject() closes it. The slots run inside exec(), so
 * restored_ is already set when execute() hands it to the caller. Saving and the third button meet
 * in openRemoteCopy(), which differs only in whether it gets a file to send.
 */
#include "backup/ui/TForm21.h"

#include "app/widgets/ScreenFit.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/GuardedAction.h"
#include "app/widgets/TContor.h"
#include "backup/DataSetSave.h"
#include "backup/ExitSave.h"
#include "backup/Restore.h"
#include "context/AppContext.h"
#include "store/ProgramConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

namespace {

const QString kSaveDialogTitle = QStringLiteral("Unde salvam datele ?");
const QString kOpenDialogTitle = QStringLiteral("Indicati o salvare Fornixa");
const QString kNotHereTitle = QStringLiteral("Salvare date");
const QString kReplaceTitle = QStringLiteral("Atentionare");
const QString kSavedText = QStringLiteral("\rSalvare incheiata cu succes !");
const QString kInformationTitle = QStringLiteral("Informatie");

} // namespace

TForm21::TForm21(AppContext& ctx, TContor* contor, QWidget* parent)
    : QDialog(parent), ctx_(ctx), contor_(contor) {
    setObjectName(QStringLiteral("TForm21"));
    setWindowTitle(QStringLiteral("Copie - inlocuieste baza de date"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Otherwise a QDialog would let Enter press one of these buttons.
        b->setAutoDefault(false);
        // Half as high again as the style's own height: a hint of 24 gives 36.
        b->setMinimumHeight(b->sizeHint().height() * 3 / 2);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        return b;
    };
    saveBut_ = button("SaveBut", QStringLiteral("Salveaza o copie a datelor"));
    loadBut_ = button("LoadBut", QStringLiteral("Incarca o salvare anterioara"));
    servBut_ = button("ServBut", QStringLiteral("Copie / Recupereaza date la Distanta"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    for (QPushButton* b : {saveBut_, loadBut_, servBut_}) {
        b->setMinimumWidth(340);
        layout->addWidget(b);
    }
    // The window keeps to the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(saveBut_, &QPushButton::clicked, this, &TForm21::SaveDate);
    connect(loadBut_, &QPushButton::clicked, this, &TForm21::LoadDate);
    connect(servBut_, &QPushButton::clicked, this, &TForm21::ServButClick);
}

QString TForm21::saveFilter() {
    return QStringLiteral("Salvare Fornixa (*.G21)");
}

bool TForm21::execute() {
    // Cleared on each call, so a restore from an earlier showing is not reported again.
    restored_ = false;
    // No other data can be loaded while the program works on an opened save file.
    loadBut_->setEnabled(!ctx_.saveFileMode);
    exec();
    return restored_;
}

void TForm21::SaveDate() {
    QString path = ctx_.ask().saveFile(kSaveDialogTitle, QDir::homePath(), saveFilter());
    if (path.isEmpty()) return;
    // Done before the checks below, so that they see the name really written. "copie" gets the
    // extension; a name that already has a suffix, whatever it is, stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + program::kSaveExtension;
    // the rule of every destination: never a file of the data set, never a new one in its folder
    if (const QString refused = saveTargetRefusal(path, ctx_.folders.data, ctx_.folders.localData);
        !refused.isEmpty()) {
        ctx_.ask().error(kNotHereTitle, refused);
        return;
    }
    if (QFileInfo::exists(path) && !ctx_.ask().ask(kReplaceTitle,
                                                   QStringLiteral("\rVreti sa inlocuiti salvarea ") +
                                                       QDir::toNativeSeparators(path) + QLatin1Char('?'),
                                                   kind::Warning))
        return;
    // Up to here a refusal or a "no" returns to the open dialog; from here on it closes whatever
    // the outcome.
    hide();
    bool written = false;
    // Two results are kept apart: ran tells whether the guarded work went through, written whether
    // it produced a save. Only work that went through and wrote nothing is told below as nothing
    // to save.
    const bool ran = runGuarded(ctx_.ask(), [&] {
        const auto progress = progressIn(contor_);
        written = saveDataSet(ctx_.folders.data, ctx_.folders.scratchRoot, path, *progress).written();
    });
    // Before the messages, so the dialog is already finished when they and the offer to send the
    // save appear.
    reject();
    if (!ran) return;
    if (!written) {
        ctx_.ask().error(kSaveTitle, QLatin1Char('\r') + kNothingToSaveText);
        return;
    }
    ctx_.ask().info(kInformationTitle, kSavedText);
    // Passes the path just written, with its extension, so the remote copy is given this very
    // save.
    if (ctx_.ask().ask(kSendToServerTitle, kSendToServerQuestion)) openRemoteCopy(path);
}

void TForm21::LoadDate() {
    // The warning comes before the choice of a file; declining either one changes nothing and
    // keeps the dialog open.
    if (!ctx_.ask().ask(kLoadTitle, kLoadQuestion, kind::Warning)) return;
    const QString path = ctx_.ask().openFile(kOpenDialogTitle, QDir::homePath(), saveFilter());
    if (path.isEmpty()) return;
    hide();
    restored_ = restoreFrom(ctx_, contor_, path);
    reject();
}

// Works only with its parameters and no member of the dialog. The order matters: the tables are
// detached, the save is restored, the tables are attached again. The result is true only for the
// outcome Restored.
bool TForm21::restoreFrom(AppContext& ctx, TContor* contor, const QString& path) {
    bool restored = false;
    runGuarded(ctx.ask(), [&] {
        // this program's own hold on the tables would refuse the restore as another program's does
        if (ctx.db) ctx.db->detachAll();
        const auto progress = progressIn(contor);
        const RestoreResult r = restoreSave(path, ctx.folders, *progress);
        switch (r.outcome) {
        case RestoreResult::Outcome::NoScratch:
            ctx.ask().error(kLoadTitle, kNoScratchForLoadText);
            break;
        case RestoreResult::Outcome::Failed:
            ctx.ask().error(kRestoreTitle, r.failureText());
            break;
        case RestoreResult::Outcome::Restored:
            ctx.ask().info(kInformationTitle, kRestoredText);
            restored = true;
            break;
        }
    });
    // the tables of the data folder again, the old data set's or the save's
    if (ctx.db) runGuarded(ctx.ask(), [&] { ctx.db->attachFolder(ctx.folders.data); });
    return restored;
}

void TForm21::ServButClick() {
    hide();
    // An empty path means that no save was chosen to be sent.
    openRemoteCopy(QString());
    reject();
}

void TForm21::openRemoteCopy(const QString& fileToSend) {
    // The opener is optional; without one the clerk gets a message titled with the third button's
    // text, also when coming from a save.
    if (remoteCopy_) {
        remoteCopy_(fileToSend);
        return;
    }
    ctx_.ask().info(servBut_->text(), program::kNotAvailableText);
}

void TForm21::showEvent(QShowEvent* event) {
    // On each showing, so a dialog opened a second time is centred again.
    centreOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace fx
