#include "register/ui/TAddCerereF.h"

#include "app/core/AppContext.h"
#include "register/ui/TAddMembru.h"
#include "register/ui/TSelSupliment.h"

#include <QKeyEvent>

namespace fx {

struct TAddCerereF::Ui {
    TAddMembru* membru = nullptr;
    TSelSupliment* supliment = nullptr;
};

TAddCerereF::TAddCerereF(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx), ui_(std::make_unique<Ui>()) {}
TAddCerereF::~TAddCerereF() = default;

bool TAddCerereF::addApplication() { return false; }
bool TAddCerereF::modifyApplication(qint64) { return false; }
Application TAddCerereF::application() const { return stored_; }
QString TAddCerereF::scratchMembersPath() const { return scratchPath_; }
qint64 TAddCerereF::currentNumber() const { return adding_ ? kNewApplication : stored_.nrcrt; }
TAddMembru& TAddCerereF::memberDialog() { return *ui_->membru; }
TSelSupliment& TAddCerereF::supplementDialog() { return *ui_->supliment; }
void TAddCerereF::keyPressEvent(QKeyEvent* e) { QDialog::keyPressEvent(e); }
bool TAddCerereF::eventFilter(QObject* o, QEvent* e) { return QDialog::eventFilter(o, e); }

} // namespace fx
