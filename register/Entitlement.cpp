/*
 * Turns income, household size and status into the amounts written with an application, keeping no
 * state between calls. amountsOfRecord builds the whole record: carriesAid gates the monthly aid
 * and the supplements, and the aid comes from bracketAmount, which both CuantumDupaVenit overloads
 * share. bracketAmount sees the income through a comparison passed in, so one rule serves a ready
 * quotient as well as a total compared without dividing.
 */
#include "register/Entitlement.h"

#include "store/SettingsRecord.h"

#include <cmath>

namespace fx {

namespace {

qint64 tenThousandths(double lei) {
    return std::llround(lei * 10000.0);
}

// The bracket rule; atMost(limit) tells whether the income per member does not exceed a limit.
template <class AtMost> int bracketAmount(bool livesAlone, AtMost atMost, const SettingsRecord& s) {
    constexpr int alone = SettingsRecord::kBrackets - 1;
    if (!atMost(s.lim[alone])) return 0;
    if (livesAlone && !atMost(s.lim[alone - 1])) return int(std::trunc(s.cu[alone]));
    // The first limit met wins, which relies on the limits rising with the index.
    for (int i = 0; i < alone; ++i)
        if (atMost(s.lim[i])) return int(std::trunc(s.cu[i]));
    return 0;
}

} // namespace

bool carriesAid(const QString& status) {
    return status == QLatin1String("APROBAT") || status == QLatin1String("MODIFICAT");
}

int CuantumDupaVenit(double incomePerMember, bool livesAlone, const SettingsRecord& settings) {
    return bracketAmount(
        livesAlone, [&](double limit) { return incomePerMember <= limit; }, settings);
}

int CuantumDupaVenit(int members, bool eligible, double totalIncome, const SettingsRecord& settings) {
    if (!eligible || members <= 0) return 0;
    // income / members <= limit, compared as income <= limit x members in ten-thousandths of a leu,
    // so that no rounding of the quotient moves a household across a limit
    const qint64 income = tenThousandths(totalIncome);
    // Three members with 1500.00 lei against a limit of 500.00 compare 15000000 <= 5000000 x 3,
    // which holds; 1500.01 lei gives 15000100 and fails.
    return bracketAmount(
        members == 1, [&](double limit) { return income <= tenThousandths(limit) * members; }, settings);
}

double incomePerMember(double totalIncome, int members) {
    if (members <= 0) return 0;
    const qint64 income = tenThousandths(totalIncome);
    // Integer division cuts, so adding half the divisor first rounds a half up; working on the
    // magnitude makes that away from zero. 100 lei for 3 members: (2000000 + 3) / 6 = 333333,
    // giving 33.3333.
    const qint64 magnitude = (2 * std::llabs(income) + members) / (2 * qint64(members));
    return double(income < 0 ? -magnitude : magnitude) / 10000.0;
}

Supplements supplementsAtCurrentAmounts(const Supplements& stored, const SettingsRecord& settings) {
    Supplements now;
    if (stored.sumaL > 0) now.sumaL = settings.indL;
    if (stored.sumaG > 0) now.sumaG = settings.indG;
    if (stored.sumaT > 0) now.sumaT = settings.indT;
    // Electricity equal to the whole stored sum means the other supplements add nothing; the test
    // reads stored, as now is already partly renewed.
    if (stored.sumaE > 0) now.sumaE = stored.sumaE == stored.sum() ? settings.indE2 : settings.indE;
    return now;
}

qint64 shownAmount(double amount) {
    return qint64(std::trunc(amount + 0.5));
}

RecordAmounts amountsOfRecord(const ApplicationInput& input, const SettingsRecord& settings) {
    RecordAmounts a;
    const bool aid = carriesAid(input.status);
    a.venitm = incomePerMember(input.totalIncome, input.members);
    a.cuantum = input.heatingAid ? CuantumDupaVenit(input.members, aid, input.totalIncome, settings) : 0;
    a.nrLuni = input.months;
    // Widened before multiplying, so the product is formed in 64 bits.
    a.total = qint64(a.nrLuni) * a.cuantum;
    if (aid) a.supplements = input.supplements;
    return a;
}

double supplementAmount(SupplementGiven given, const SettingsRecord& s) {
    switch (given) {
    case SupplementGiven::Gas:
        return s.indG;
    case SupplementGiven::SolidFuel:
        return s.indL;
    case SupplementGiven::Thermal:
        return s.indT;
    case SupplementGiven::Electricity:
        return s.indE;
    case SupplementGiven::ElectricityAlone:
        return s.indE2;
    }
    return 0;
}

} // namespace fx
