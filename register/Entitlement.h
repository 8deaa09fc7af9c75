#pragma once
// The heating-aid rule and the amounts written with an application: income per member, the
// monthly aid from the bracket table, the total for the period and the monthly supplements.
// Plain computations over the settings record; nothing here reads or writes a table.

#include "store/Supplements.h"

#include <QString>

namespace fx {

struct SettingsRecord;

// "APROBAT" and "MODIFICAT" carry the heating aid and the supplements; "INCETAT" and "RESPINS" do not.
bool carriesAid(const QString& status);

// Monthly heating aid in whole lei for an income per member (lei): the first of brackets 1..10
// whose limit the income does not exceed gives its amount, fraction dropped; a person living
// alone above the limit of bracket 10 and not above Lim11 gets Cu11; above Lim11 nobody gets aid,
// and neither does a household of two or more between the limits of brackets 10 and 11.
int CuantumDupaVenit(double incomePerMember, bool livesAlone, const SettingsRecord& settings);

// The same rule for a household: members (whole), eligible (the status carries aid), total income.
// The income per member is the exact quotient, so an income of exactly a limit times the members
// belongs to that limit's bracket. No aid without members or when not eligible.
int CuantumDupaVenit(int members, bool eligible, double totalIncome, const SettingsRecord& settings);

// VENITM: total income / members rounded half away from zero to 4 decimals; 0 without members.
double incomePerMember(double totalIncome, int members);

// Stored supplements brought to the current amounts of the settings, as the recalculation of the
// working month does: a supplement above 0 takes its current amount, one at 0 stays 0; the
// electricity supplement takes IndE2 when it was the only supplement, otherwise IndE.
Supplements supplementsAtCurrentAmounts(const Supplements& stored, const SettingsRecord& settings);

// A supplement the clerk gives in the add/modify window, at the current amount of the settings:
// gas and solid fuel by their ticks, thermal energy and electricity through their dialogs
// (electricity as the only energy source of the home takes IndE2 instead of IndE).
enum class SupplementGiven { Gas, SolidFuel, Thermal, Electricity, ElectricityAlone };
double supplementAmount(SupplementGiven given, const SettingsRecord& settings);

// An amount as the window shows it: whole lei, a half rounded up (fraction + 0.5, then dropped).
qint64 shownAmount(double amount);

// What the add/modify window holds for one application.
struct ApplicationInput {
    int members = 0;         // NrMembri, fraction dropped
    double totalIncome = 0;  // VenitTotal
    QString status;          // StatutD
    bool heatingAid = false; // CuAjut ticked
    int months = 0;          // Nr_Luni
    Supplements supplements; // the amounts the supplement controls set
};

// The amounts written with the record.
struct RecordAmounts {
    double venitm = 0;       // VENITM
    int cuantum = 0;         // CUANTUM
    int nrLuni = 0;          // NR_LUNI
    qint64 total = 0;        // TOTAL = NR_LUNI x CUANTUM, supplements not included
    Supplements supplements; // SUMAL, SUMAG, SUMAE, SUMAT: all 0 for a status without aid
    bool operator==(const RecordAmounts&) const = default;
};

RecordAmounts amountsOfRecord(const ApplicationInput& input, const SettingsRecord& settings);

} // namespace fx
