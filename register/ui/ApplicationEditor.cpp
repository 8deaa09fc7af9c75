#include "register/ui/ApplicationEditor.h"

#include "app/core/AppContext.h"
#include "register/Application.h"
#include "register/ui/DocumentQuestions.h"
#include "register/ui/TAddCerereF.h"

namespace fx {

AddCerereEditor::AddCerereEditor(AppContext& ctx, QWidget* parent)
    : ctx_(ctx), window_(std::make_unique<TAddCerereF>(ctx, parent)) {}

AddCerereEditor::~AddCerereEditor() = default;

std::optional<qint64> AddCerereEditor::add() {
    if (!window_->addApplication()) return std::nullopt;
    return insertApplication(ctx_, window_->application(), window_->scratchMembersPath());
}

bool AddCerereEditor::modify(qint64 nrcrt) {
    if (!window_->modifyApplication(nrcrt)) return false;
    const QStringList chosen = askDocumentsToDelete(ctx_.ask(), existingDocuments(ctx_, nrcrt));
    return updateApplication(ctx_, window_->application(), chosen);
}

} // namespace fx
