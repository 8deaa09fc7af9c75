/*
 * Runs the work and reports dbf, sql, xls and standard exceptions in one error prompt; the
 * specific types are caught first, so that their own message() is the text shown.
 */
#include "register/ui/OperationGuard.h"

#include "app/core/Prompts.h"
#include "reports/xls/XlsError.h"
#include "store/dbf/DbfError.h"
#include "store/sql/SqlError.h"

namespace fx {

bool runGuarded(Prompts& prompts, const std::function<void()>& work) {
    QString why;
    try {
        work();
        return true;
    } catch (const dbf::Error& e) {
        why = e.message();
    } catch (const sql::Error& e) {
        why = e.message();
    } catch (const xls::XlsError& e) {
        why = e.message();
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    prompts.error(QStringLiteral("Eroare"), QStringLiteral("\r") + why);
    return false;
}

} // namespace fx
