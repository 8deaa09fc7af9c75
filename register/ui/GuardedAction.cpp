/*
 * Turns sql, dbf and standard exceptions of the action into one error prompt and a false result;
 * an exception of another type still passes on to the caller.
 */
#include "register/ui/GuardedAction.h"

#include "app/core/Prompts.h"
#include "store/dbf/DbfError.h"
#include "store/sql/SqlError.h"

#include <QString>

namespace fx {

bool runGuarded(Prompts& prompts, const std::function<void()>& action) {
    QString why;
    try {
        action();
        return true;
    } catch (const sql::Error& e) {
        why = e.message();
    } catch (const dbf::Error& e) {
        why = e.message();
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    prompts.error(QStringLiteral("Fornixa"), why);
    return false;
}

} // namespace fx
