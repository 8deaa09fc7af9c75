#include "register/ui/ApplicationEditor.h"

#include "base/Error.h"
#include "context/AppContext.h"
#include "register/Application.h"
#include "register/ui/DocumentQuestions.h"
#include "register/ui/TAddCerereF.h"
#include "store/ProgramConstants.h"

namespace fx {

AddCerereEditor::AddCerereEditor(AppContext& ctx, QWidget* parent)
    : ctx_(ctx), window_(std::make_unique<TAddCerereF>(ctx, parent)) {}

AddCerereEditor::~AddCerereEditor() = default;

namespace {
const QString kWriteFailedTitle = QStringLiteral("Memorare Cerere");
QString writeFailedText(const QString& why) {
    return QStringLiteral("\rCererea NU a fost memorata!\r") + why +
           QStringLiteral("\rDatele scrise au ramas in fereastra: memorati din nou sau renuntati.");
}
} // namespace

// A write that fails (a shared folder gone, a full disk) gives the window back with everything
// the clerk typed, so that she can save again.
std::optional<qint64> AddCerereEditor::add() {
    if (!window_->addApplication()) return std::nullopt;
    for (;;) {
        bool rowWritten = false;
        QString why;
        try {
            return insertApplication(ctx_, window_->application(), window_->scratchMembersPath(), &rowWritten,
                                     &window_->passedCheck());
        } catch (const Error& e) {
            why = errorText(e);
        }
        if (rowWritten) {
            // the application and its members are in; only the action log could not be written
            ctx_.ask().error(program::kTitle, why);
            return std::nullopt;
        }
        ctx_.ask().error(kWriteFailedTitle, writeFailedText(why));
        if (!window_->resumeAfterFailedWrite()) return std::nullopt;
    }
}

bool AddCerereEditor::modify(qint64 nrcrt) {
    if (!window_->modifyApplication(nrcrt)) return false;
    const QStringList chosen = askDocumentsToDelete(ctx_.ask(), existingDocuments(ctx_, nrcrt));
    for (;;) {
        QString why;
        try {
            return updateApplication(ctx_, window_->application(), chosen, &window_->passedCheck());
        } catch (const Error& e) {
            why = errorText(e);
        }
        ctx_.ask().error(kWriteFailedTitle, writeFailedText(why));
        if (!window_->resumeAfterFailedWrite()) return false;
    }
}

} // namespace fx
