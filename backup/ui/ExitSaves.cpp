#include "backup/ui/ExitSaves.h"

#include "app/widgets/ContorProgress.h"
#include "backup/DataSetSave.h"
#include "backup/ExitSave.h"
#include "context/AppContext.h"
#include "store/ProgramConstants.h"

#include <QDir>

#include <exception>

namespace fx {

bool ExitSaves::ask() {
    target_.clear();
    refused_ = false;
    if (ctx_.saveFileMode && ctx_.ask().ask(kSaveChangesTitle, kSaveChangesQuestion)) target_ = ctx_.saveFile;
    if (target_.isEmpty() && automaticSaveOffered(ctx_.networkMode, ctx_.settings.caleSalvari) &&
        ctx_.ask().ask(kAutomaticSaveTitle, kAutomaticSaveQuestion)) {
        // while working on a save file as well: the clerk declined to change the opened save, so
        // today's copy goes with the other automatic saves
        const QString folder = QDir::cleanPath(ctx_.settings.caleSalvari.trimmed());
        const QString target = automaticSavePath(folder, ctx_.today());
        // never among the data set's files (a folder of saves set by hand, or before the
        // administration window refused it), where it would go into every later save: the rule
        // of every destination
        if (!saveTargetRefusal(target, ctx_.folders.data, ctx_.folders.localData).isEmpty()) {
            refused_ = true;
            return true;
        }
        QDir().mkpath(folder);
        target_ = target;
    }
    return true; // the window closes whatever was answered
}

void ExitSaves::run() {
    if (target_.isEmpty() && !refused_) return;
    bool written = false;
    try {
        written =
            !refused_ &&
            saveDataSet(ctx_.folders.data, ctx_.folders.scratchRoot, target_, *progressIn(contor_)).written();
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        ctx_.ask().error(kExitSaveFailedTitle, kExitSaveFailedText);
        return;
    }
    if (ctx_.ask().ask(kSendToServerTitle, kSendToServerQuestion)) {
        if (remoteCopy_)
            remoteCopy_(target_);
        else
            ctx_.ask().info(kSendToServerTitle, program::kNotAvailableText);
    }
}

} // namespace fx
