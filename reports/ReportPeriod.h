#pragma once
// The reporting period of the reports that ask for a date range: the heating season proposed
// when the dialog opens, and the check of a chosen range.

#include <QDate>

namespace fx {

struct ReportPeriod {
    QDate from;
    QDate to;
};

// The heating season that contains the day or is about to start: for January to September,
// 1 November of the previous year to 31 March of the year; for October to December, 1 November
// of the year to 31 March of the next year.
ReportPeriod heatingSeasonProposal(const QDate& today);

// A range is accepted when its end is not before its start.
bool isValidPeriod(const QDate& from, const QDate& to);

} // namespace fx
