/*
 * Plain date arithmetic with no state: one season proposal and one range check.
 */
#include "reports/ReportPeriod.h"

namespace fx {

ReportPeriod heatingSeasonProposal(const QDate& today) {
    // May 2026 gives 2025, October 2026 gives 2026.
    const int start = today.month() >= 10 ? today.year() : today.year() - 1;
    return {QDate(start, 11, 1), QDate(start + 1, 3, 31)};
}

bool isValidPeriod(const QDate& from, const QDate& to) {
    return from.isValid() && to.isValid() && to >= from;
}

} // namespace fx
