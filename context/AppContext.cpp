/*
 * Keeps the working month in step between memory, the settings file and the listener, and lends
 * the context's folders, connection, operator text and clock to the store functions.
 */
#include "context/AppContext.h"

#include "store/DataFolders.h"
#include "store/OutputFile.h"

namespace fx {

void AppContext::setWorkingMonth(const QString& monthText) {
    workingMonth_ = Month::parse(monthText);
    // The parsed month's text is written, not the argument, so file and memory agree.
    files.writeDataText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), workingMonth_.text());
    if (onWorkingMonthChanged) onWorkingMonthChanged(workingMonth_.text());
}

void AppContext::loadWorkingMonth() {
    workingMonth_ =
        Month::parse(files.readDataText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU")));
    // Also called when no month was read.
    if (onWorkingMonthChanged) onWorkingMonthChanged(workingMonth_.text());
}

QString AppContext::tablePath(const QString& name) const {
    return fx::tablePath(folders.data, name);
}

// Built anew on each call, so a later change of operator text or clock reaches the next store. The
// connection stays owned by the context.
DataStore AppContext::dataStore() const {
    DataStore store(folders.program, folders.data, db.get());
    store.setOperatorText(operatorText);
    store.setClock(now);
    return store;
}

QString AppContext::destinationRefusal(const QString& path, const QStringList& protectedPaths) const {
    return fx::destinationRefusal({folders.data, folders.localData}, path, protectedPaths);
}

QString AppContext::folderDestinationRefusal(const QString& folder, bool filesInside) const {
    return destinationRefusalText(
        folderDestinationProblem({folders.data, folders.localData}, folder, filesInside));
}

} // namespace fx
