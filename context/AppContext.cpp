#include "context/AppContext.h"

#include "base/Months.h"
#include "store/DataFolders.h"

namespace fx {

int AppContext::workingMonthCode() const {
    return workingMonth_.size() < 7 ? 0 : monthCode(workingMonth_);
}

void AppContext::setWorkingMonth(const QString& monthText) {
    workingMonth_ = monthText;
    files.writeDataText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), monthText);
    if (onWorkingMonthChanged) onWorkingMonthChanged(monthText);
}

void AppContext::loadWorkingMonth() {
    workingMonth_ = files.readDataText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"));
    if (onWorkingMonthChanged) onWorkingMonthChanged(workingMonth_);
}

QString AppContext::tablePath(const QString& name) const {
    return fx::tablePath(folders.data, name);
}

DataStore AppContext::dataStore() const {
    DataStore store(folders.program, folders.data, db.get());
    store.setOperatorText(operatorText);
    store.setClock(now);
    return store;
}

} // namespace fx
