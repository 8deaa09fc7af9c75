/*
 * Fills a folder with invented households, their monthly applications and an action log, all drawn
 * from one seeded generator. Maker draws a pool of households, writeTables slides a window over
 * that pool month by month, and Writer turns the households of the window into rows that it
 * appends in batches. The log comes last because its entries refer to application numbers already
 * handed out. writeDemo runs the same path with fixed options, then adds settings, counters and a
 * month list that must agree with the tables. Adding, removing or moving a random draw changes all
 * data drawn after it for the same seed.
 */
#include "store/DataSetGenerator.h"

#include "store/ApplicationRecord.h"
#include "store/CoreTables.h"
#include "store/IniFile.h"
#include "store/dbf/DbfTable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTime>

#include <cmath>
#include <random>

namespace fx {

using dbf::DbfTable;
using dbf::FieldDef;
using dbf::FieldList;

namespace {

const char* const kSurnames[] = {
    "POPESCU",  "IONESCU",   "POPA",       "POP",     "RADU",       "DUMITRU",    "STAN",     "STOICA",
    "GHEORGHE", "MATEI",     "CIOBANU",    "RUSU",    "MUNTEANU",   "CONSTANTIN", "ŞERBAN",   "ŢURCANU",
    "MOCANU",   "LUNGU",     "FLOREA",     "DINU",    "BĂLAN",      "CĂPRARU",    "TĂNASE",   "VASILESCU",
    "DIACONU",  "MOLDOVAN",  "NEAGU",      "ROŞCA",   "ŞTEFĂNESCU", "OPREA",      "NISTOR",   "VLAD",
    "COJOCARU", "ZAMFIR",    "URSU",       "NEDELCU", "SÂRBU",      "ŢĂRANU",     "IORDACHE", "ENACHE",
    "AVRAM",    "BÂRSAN",    "CHIRIŢĂ",    "DRĂGAN",  "FÂNTÂNARU",  "GRIGORAŞ",   "HUŢANU",   "ILIE",
    "JITARU",   "LĂZĂRESCU", "MĂRGINEANU", "NĂSTASE", "OLARU",      "PĂUN",       "RĂDUCANU", "SĂVULESCU",
    "TIMOFTE",  "UNGUREANU", "VÂLCU",      "ZĂVOIANU"};
const char* const kMaleNames[] = {"ION",     "VASILE", "GHEORGHE", "CONSTANTIN", "NICOLAE", "DUMITRU",
                                  "ŞTEFAN",  "IONUŢ",  "MIHĂIŢĂ",  "RĂZVAN",     "ANDREI",  "FLORIN",
                                  "CĂTĂLIN", "BOGDAN", "COSTICĂ",  "PETRU",      "TOADER",  "VIOREL",
                                  "MARIUS",  "DĂNUŢ",  "GIGEL",    "NECULAI"};
const char* const kFemaleNames[] = {"MARIA",    "ELENA",       "IOANA",    "ANA",       "MIHAELA",  "ANDREEA",
                                    "ŞTEFANIA", "ALEXANDRA",   "CRISTINA", "GEORGIANA", "NICOLETA", "FLOAREA",
                                    "MĂRIUCA",  "LĂCRĂMIOARA", "VIORICA",  "AURICA",    "SMARANDA", "ILEANA",
                                    "TĂMARA",   "DOINIŢA",     "CĂTĂLINA", "RODICA"};
const char* const kLocalities[] = {"PĂDURENI",         "FÂNTÂNELE",      "BRĂDEŞTI",  "MĂLURENI",
                                   "VALEA ŞTEJARULUI", "POIANA MĂRULUI", "ŢIGĂNEŞTI", "CÂMPULUNG DE JOS"};
const char* const kStreets[] = {"Principală", "Şcolii",          "Morii",          "Bisericii", "Livezii",
                                "Florilor",   "Ţesătorilor",     "Fântânii",       "Pădurii",   "Viilor",
                                "Gării",      "Ştefan cel Mare", "Mihai Eminescu", "Dealului",  "Izvorului"};
const char* const kGasSuppliers[] = {"ENGIE ROMANIA SA", "E.ON ENERGIE ROMANIA SA", "PREMIER ENERGY SRL"};
const char* const kPowerSuppliers[] = {"ELECTRICA FURNIZARE SA", "ENEL ENERGIE SA", "E.ON ENERGIE ROMANIA SA",
                                       "HIDROELECTRICA SA", "CEZ VANZARE SA"};
const char* const kThermalSuppliers[] = {"TERMOFICARE LOCALĂ SA"};
const char* const kProfessions[] = {"salariat",   "pensionar", "fără ocupaţie",      "lucrător zilier",
                                    "agricultor", "şomer",     "pensionar de boală", "casnică"};
const char* const kReasons[] = {"Venituri peste limita legală", "Nu a depus actele doveditoare",
                                "Schimbarea domiciliului", "Renunţare la ajutor",
                                "Deţine bunuri care exclud ajutorul"};
// The numbers 47 to 50 are left out on purpose of the draw. Each entry has at most two digits,
// which is the width cnp() reserves for the county.
const int kCounties[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                         17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                         33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 51, 52};

// Upper bounds of the income per member, in ascending order and paired by index with kAmounts. The
// search in aidFor() relies on that order. The last pair applies to a person living alone.
const int kLimits[] = {200, 320, 440, 560, 680, 920, 1040, 1160, 1280, 1386, 2053};
const int kAmounts[] = {250, 225, 200, 175, 150, 125, 100, 75, 50, 25, 25};
// Supplements in whole lei, chosen in applicationRow(): kIndL with solid fuel, kIndG with gas,
// kIndT with thermal heating, kIndE for electricity beside another heating, kIndE2 when
// electricity is itself the heating.
constexpr int kIndL = 20, kIndG = 10, kIndT = 10, kIndE = 30, kIndE2 = 70;

// The name tables hold Romanian letters as UTF-8 bytes, so they must come through here; a Latin-1
// conversion would split each such letter into two characters.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The array length is deduced from the argument, so a list can grow without a change here. The
// distribution includes both ends, hence N - 1. Repeating an entry makes it more likely.
template <typename T, size_t N> const T& pick(std::mt19937& rng, const T (&items)[N]) {
    return items[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// Both ends can be drawn, and lo must not exceed hi.
int between(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
// The draw lies in [0, 1), so p = 0 never succeeds and p = 1 does every time.
bool chance(std::mt19937& rng, double p) {
    return std::uniform_real_distribution<double>(0, 1)(rng) < p;
}

// The monthly heating aid of the bracket table (whole lei).
int aidFor(int members, double income) {
    // Guards the division below against an empty household.
    if (members <= 0) return 0;
    // For example 1300 lei for 3 members gives 433.33; the first limit not below it is 440, at
    // index 2, so the aid is 200.
    const double p = income / members;
    if (p > kLimits[10]) return 0;
    // Between 1386 and 2053 lei the outcome depends on the household size: at 1400 lei a person
    // alone gets 25, while two members with 1400 each fall through the loop and get 0.
    if (members == 1 && p > kLimits[9]) return kAmounts[10];
    // The first limit that reaches p wins and the limit itself is included: exactly 200 gives 250,
    // and 200.01 already gives 225.
    for (int i = 0; i < 10; ++i)
        if (kLimits[i] >= p) return kAmounts[i];
    return 0;
}

// A month code is year * 12 + month - 1, so months can be added and subtracted as plain integers
// across a year's end. Code 24323 gives 2026 and remainder 11, hence December 2026. A day past the
// end of the month becomes its last day: 31 in a February of 28 days gives the 28th.
QDate dateOfMonth(int code, int day) {
    const QDate first(code / 12, code % 12 + 1, 1);
    return QDate(first.year(), first.month(), qMin(day, first.daysInMonth()));
}

// The role is more than a label: "copil" decides how the income is drawn and whether the person is
// counted among the children of the application.
struct Person {
    QString name;
    QString cnp;
    double income = 0;
    QString role;
    int age = 0;
};

// Exactly one main heating per household; it selects the supplier columns, the supplements and
// whether bracket aid is considered.
enum Heating { Gas, PowerOnly, SolidFuel, Thermal };

// What stays the same for a household in all the months it applies. There is at least one member
// and the first is the applicant, in whose name the supply contracts are written. The data of all
// suppliers is filled in whatever the heating; applicationRow() takes over the part that applies.
struct Household {
    QString locality;
    QString address;
    QList<Person> members;
    Heating heating = Gas;
    bool power = true; // electricity besides the main heating
    QString gasClient, gasPod, powerClient, powerPod, thermalClient;
    // Points into the static supplier tables above, so nothing here is owned or freed.
    const char* gasSupplier = nullptr;
    const char* powerSupplier = nullptr;
    int rooms = 2;
    bool insured = false;
    bool l416 = false, asf = false;
    QString profession, civil, school;
    QString status;
    QString reason;
    // How many months the aid is granted for; it counts only where the household gets bracket aid.
    int months = 5;
};

// Owns the single generator of a run. The other steps borrow it through rng(), so their draws
// continue the same sequence.
class Maker {
public:
    explicit Maker(quint32 seed) : rng_(seed) {}

    Person person(int age, bool male, const QString& surname, const QString& role) {
        Person p;
        p.age = age;
        p.role = role;
        p.name = surname + QLatin1Char(' ') + text(male ? pick(rng_, kMaleNames) : pick(rng_, kFemaleNames));
        // Ages are counted back from a fixed year and not from the current date, so the codes do
        // not change with the day of the run. Age 86 gives 1940 and age 20 gives 2006, which cnp()
        // turns into different first digits.
        const int year = 2026 - age;
        // Days stop at 28 because every month has that day, so no impossible birth date can come
        // out.
        p.cnp = DataSetGenerator::cnp(year, between(rng_, 1, 12), between(rng_, 1, 28), male,
                                      pick(rng_, kCounties), between(rng_, 1, 999));
        if (role != QLatin1String("copil")) {
            // Of ten equally likely values, 0 to 3 mean no income, 4 to 6 a pension and 7 to 9
            // wages. Amounts are drawn as hundredths and divided by 100, so 70000 becomes 700.00
            // and no more than two decimals appear.
            const int kind = between(rng_, 0, 9);
            if (kind < 4)
                p.income = 0;
            else if (kind < 7)
                p.income = between(rng_, 70000, 180000) / 100.0; // a pension
            else
                p.income = between(rng_, 50000, 260000) / 100.0; // wages, day labour
        } else if (chance(rng_, 0.5)) {
            // About half the children bring 256.00 to 719.00 into the household income; the others
            // keep 0.
            p.income = between(rng_, 25600, 71900) / 100.0; // child allowance
        }
        return p;
    }

    Household household() {
        Household h;
        // Repetition sets the weights: 4 stands five times among the 21 entries and 8 once, so
        // middling households are the most common.
        static const int sizes[] = {1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 6, 6, 7, 8};
        const int n = pick(rng_, sizes);
        const QString surname = text(pick(rng_, kSurnames));
        const bool male = chance(rng_, 0.55);
        const int age = between(rng_, 24, 86);
        // The applicant must be added first, since applicationRow() reads the first member as the
        // head of the household.
        h.members << person(age, male, surname, QStringLiteral("beneficiar"));
        int children = 0;
        for (int i = 1; i < n; ++i) {
            // The chance is drawn for the second member alone. The partner has the other sex and
            // an age within six years of the applicant's, held between 19 and 90.
            if (i == 1 && n > 1 && chance(rng_, 0.8)) {
                h.members << person(qBound(19, age + between(rng_, -6, 6), 90), !male, surname,
                                    QStringLiteral("partener"));
            } else if (age < 60 && children < 6) {
                // A child is at least 18 years younger than the applicant. At 24, the youngest
                // applicant age, the range is 0 to 6, and from 35 on it is 0 to 17, so the upper
                // end is never negative.
                ++children;
                h.members << person(between(rng_, 0, qMin(17, age - 18)), chance(rng_, 0.5), surname,
                                    QStringLiteral("copil"));
            } else {
                // Reached when the applicant is 60 or older, or when there are six children
                // already: a household of eight without a partner gets six children and then one
                // adult.
                h.members << person(between(rng_, 18, 90), chance(rng_, 0.5), surname,
                                    QStringLiteral("adult"));
            }
        }
        h.locality = text(pick(rng_, kLocalities));
        h.address =
            QStringLiteral("Str. %1 nr. %2").arg(text(pick(rng_, kStreets))).arg(between(rng_, 1, 240));
        if (chance(rng_, 0.15))
            h.address +=
                QStringLiteral(", bl. %1, ap. %2").arg(between(rng_, 1, 12)).arg(between(rng_, 1, 40));
        // The thresholds are cumulative: 0 to 44 is gas (45%), 45 to 54 electricity (10%), 55 to
        // 92 solid fuel (38%) and 93 to 99 thermal (7%).
        const int heat = between(rng_, 0, 99);
        h.heating = heat < 45 ? Gas : heat < 55 ? PowerOnly : heat < 93 ? SolidFuel : Thermal;
        // Heating with electricity implies a power contract, so no chance is drawn then; nine in
        // ten of the other households have one too.
        h.power = h.heating == PowerOnly || chance(rng_, 0.9);
        h.gasSupplier = pick(rng_, kGasSuppliers);
        h.powerSupplier = pick(rng_, kPowerSuppliers);
        // Twelve digits do not fit an int, so nine and three are drawn separately and joined as
        // text. Both ranges start at a full-length number, which keeps the length constant.
        h.gasClient =
            QString::number(between(rng_, 100000000, 999999999)) + QString::number(between(rng_, 100, 999));
        h.gasPod = QStringLiteral("DEG%1").arg(between(rng_, 1000000, 9999999)) +
                   QString::number(between(rng_, 100, 999));
        h.powerClient = QString::number(between(rng_, 10000000, 99999999));
        h.powerPod = QStringLiteral("RO005E%1").arg(between(rng_, 100000000, 999999999));
        h.thermalClient = QString::number(between(rng_, 10000, 99999));
        h.rooms = between(rng_, 1, 4);
        h.insured = chance(rng_, 0.2);
        h.l416 = chance(rng_, 0.15);
        // Needs at least one child; without children the second draw does not take place.
        h.asf = children > 0 && chance(rng_, 0.4);
        h.profession = text(pick(rng_, kProfessions));
        // the codes of the window's lists (the first five and four of them)
        h.civil = civilStatusCodes().at(between(rng_, 1, 5) - 1).code;
        // The draw counts positions from 1, hence the - 1. The list must keep at least four
        // entries, and the one before it five, or at() would be called out of range.
        h.school = schoolingCodes().at(between(rng_, 1, 4) - 1).code;
        // Cumulative again: 85% approved, 7% modified, 5% stopped and 3% refused.
        const int s = between(rng_, 0, 99);
        h.status = s < 85   ? QStringLiteral("APROBAT")
                   : s < 92 ? QStringLiteral("MODIFICAT")
                   : s < 97 ? QStringLiteral("INCETAT")
                            : QStringLiteral("RESPINS");
        // A reason belongs to a stopped or refused application; for the other two states it stays
        // empty.
        if (h.status == QLatin1String("INCETAT") || h.status == QLatin1String("RESPINS"))
            h.reason = text(pick(rng_, kReasons));
        h.months = between(rng_, 3, 5);
        return h;
    }

    // Handed out by reference: a copy would repeat the same numbers in the caller and here.
    std::mt19937& rng() { return rng_; }

private:
    std::mt19937 rng_;
};

// One application row of a working month, in the column order of Cereri.dbf.
QVariantList applicationRow(const Household& h, qint64 nrcrt, int firstMonth, int month, int nrCere,
                            int decision, std::mt19937& rng) {
    // Divides the income below, so the household may not be empty.
    const int m = int(h.members.size());
    double income = 0;
    for (const Person& p : h.members)
        income += p.income;
    // Rounding to two decimals removes the residue of adding binary fractions. The share per
    // member keeps four: 1000 for 3 members gives 333.3333.
    income = std::round(income * 100) / 100;
    const double perMember = std::round(income / m * 10000) / 10000;
    const bool eligible = h.status == QLatin1String("APROBAT") || h.status == QLatin1String("MODIFICAT");
    const bool gas = h.heating == Gas;
    // Bracket aid goes to gas households whose application stands; the other heatings get
    // supplements alone.
    const bool aid = gas && eligible;
    const int cuantum = aid ? aidFor(m, income) : 0;
    const int sumal = eligible && h.heating == SolidFuel ? kIndL : 0;
    const int sumag = eligible && gas ? kIndG : 0;
    const int sumat = eligible && h.heating == Thermal ? kIndT : 0;
    // Without a power contract, or without an approved or modified application, this is 0.
    // Otherwise electric heating gives 70 and any other heating 30.
    const int sumae = !eligible || !h.power ? 0 : (h.heating == PowerOnly ? kIndE2 : kIndE);
    // Children under 14 go to the first counter and those from 14 to 17 to the second, so no child
    // is counted twice.
    int copii14 = 0, copii18 = 0;
    for (const Person& p : h.members)
        if (p.role == QLatin1String("copil")) (p.age < 14 ? copii14 : copii18)++;
    const Person& head = h.members.first();
    // Dates are computed from the application number and not drawn, so the rows of later months
    // repeat them unchanged. Number 1 with first month 11.2026 gives 6 October 2026: the month
    // before, day 5 + 1. The day stays between 5 and 24.
    const QDate requested = dateOfMonth(firstMonth - 1, 5 + int(nrCere % 20));
    const int months = aid ? h.months : 0;
    Q_UNUSED(rng);
    Application a;
    a.nrcrt = nrcrt;
    // The first month is carried along unchanged while lunacrt moves on with each working month.
    a.lunadec = firstMonth;
    a.lunacrt = month;
    a.subsemn = head.name;
    a.cnp = head.cnp;
    a.localit = h.locality;
    a.adresa = h.address;
    a.nrMembri = m;
    a.tvenit = income;
    a.venitm = perMember;
    a.l416 = h.l416;
    a.asf = h.asf;
    a.cuajut = aid;
    a.sumal = sumal;
    // For a household without gas these columns keep the defaults of Application; the power and
    // thermal blocks below follow the same rule.
    if (gas) {
        a.titg = head.name;
        a.cnpg = head.cnp;
        a.furng = QString::fromUtf8(h.gasSupplier);
        a.codclg = h.gasClient;
        a.podg = h.gasPod;
    }
    a.sumag = sumag;
    if (h.power) {
        a.tite = head.name;
        a.cnpe = head.cnp;
        a.furne = QString::fromUtf8(h.powerSupplier);
        a.codcle = h.powerClient;
        a.pode = h.powerPod;
    }
    a.sumae = sumae;
    if (h.heating == Thermal) {
        a.titt = head.name;
        a.cnpt = head.cnp;
        a.furnt = QString::fromUtf8(kThermalSuppliers[0]);
        a.codclt = h.thermalClient;
    }
    a.sumat = sumat;
    a.cuantum = cuantum;
    a.nrLuni = months;
    // For instance 4 months at 200 give 800; without bracket aid both factors are 0.
    a.total = months * cuantum;
    // 0 stands for no decision yet, and the number and date then stay unset. Otherwise the
    // decision follows the request by 10 to 16 days: application 1, requested on 6 October, is
    // decided on 17 October.
    if (decision > 0) {
        a.nrDisp = QString::number(decision);
        a.dataDisp = requested.addDays(10 + nrCere % 7);
    }
    a.nrCere = nrCere;
    a.dataCere = requested;
    a.statut = h.status;
    a.cumodif = h.status == QLatin1String("MODIFICAT");
    a.motivr = h.reason;
    a.stciv = h.civil;
    a.sitscol = h.school;
    a.nrcam = h.rooms;
    a.asig = h.insured;
    a.copii14 = copii14;
    a.copii18 = copii18;
    a.sitprof = h.profession;
    return a.values();
}

// Turns a month code into text with a two-digit month: 24323 gives "12.2026" and 24312 gives
// "01.2026".
QString monthText(int code) {
    return QStringLiteral("%1.%2").arg(code % 12 + 1, 2, 10, QLatin1Char('0')).arg(code / 12);
}

// A missing table is no error. One that exists but cannot be deleted, for example because another
// program holds it, stops the run with dbf::Error.
void removeTable(const QString& folder, const QString& name) {
    const QString path = DbfTable::resolvePath(folder + QLatin1Char('/') + name);
    if (QFile::exists(path) && !QFile::remove(path))
        throw dbf::Error(dbf::Error::Reason::Io, path, QStringLiteral("cannot replace the table"));
}

// Numbers and buffers the rows. There is no flush on destruction, so flush() must be called after
// the last add() or the final batch is lost.
struct Writer {
    QString folder;
    DbfTable cereri, oameni, log;
    QList<QVariantList> cereriRows, oameniRows;
    // The last numbers given out. They are raised before use, so the first rows get 1.
    qint64 nrcrt = 0, nrom = 0;
    DataSetGenerator::Counts counts;

    explicit Writer(const QString& f) : folder(f) {
        QDir().mkpath(folder);
        // All three old tables go before the first new one is created, so an old table that cannot
        // be removed is noticed before any new one exists.
        for (const char* n : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"})
            removeTable(folder, QString::fromLatin1(n));
        log = DbfTable::create(folder + QStringLiteral("/Log.dbf"), logFields());
        cereri = DbfTable::create(folder + QStringLiteral("/Cereri.dbf"), cereriFields());
        oameni = DbfTable::create(folder + QStringLiteral("/Oameni.dbf"), oameniFields());
    }

    void add(const Household& h, int firstMonth, int month, int nrCere, int decision, std::mt19937& rng) {
        // The number is raised here, and the member rows below use the same value as their link to
        // the application. A household gets a new number and a new set of member rows in each
        // month it applies.
        cereriRows.append(applicationRow(h, ++nrcrt, firstMonth, month, nrCere, decision, rng));
        for (const Person& p : h.members)
            oameniRows.append({++nrom, nrcrt, p.name, p.cnp, p.income, p.role});
        // Keeps memory bounded in large sets; the member rows are written along with their
        // applications.
        if (cereriRows.size() >= 5000) flush();
    }

    // Does nothing when the buffers are empty. The counters grow after both appends, so rows whose
    // append threw are not counted.
    void flush() {
        if (!cereriRows.isEmpty()) cereri.appendRows(cereriRows);
        if (!oameniRows.isEmpty()) oameni.appendRows(oameniRows);
        counts.cereri += cereriRows.size();
        counts.oameni += oameniRows.size();
        cereriRows.clear();
        oameniRows.clear();
    }

    void writeLog(int rows, int lastMonth, std::mt19937& rng) {
        static const char* const operators[] = {"PRIMARIE-PC1 - asistent.social", "BIROU2 - referent"};
        QList<QVariantList> batch;
        // The log advances one day per 20 rows and is started early enough to end on the first of
        // the last month: 120 rows start 6 days before 1 December, on 25 November, and row 120
        // falls on 1 December.
        QDate day = dateOfMonth(lastMonth, 1).addDays(-rows / 20);
        for (int i = 1; i <= rows; ++i) {
            if (i % 20 == 0) day = day.addDays(1);
            // Derived from the row number, between 08:00 and 16:59. Times do not rise within a
            // day: row 8 gives 16:56:44 and row 9 gives 08:03:57.
            const QTime t(8 + i % 9, i * 7 % 60, i * 13 % 60);
            QString action;
            const int k = between(rng, 0, 9);
            // Refers to an application number that was handed out; the inner qMax keeps the range
            // valid when there are none. This value and the name are drawn even for rows that do
            // not use them, so each row takes the same draws.
            const qint64 n = between(rng, 1, int(qMax<qint64>(1, nrcrt)));
            const QString name = text(pick(rng, kSurnames)) + QLatin1Char(' ') + text(pick(rng, kMaleNames));
            // Rows form sessions of 40: the first is a program start, the fortieth a program end,
            // and those between depend on k.
            if (i % 40 == 1)
                action = QStringLiteral("Pornire program");
            else if (i % 40 == 0)
                action = QStringLiteral("Inchidere Program.");
            else if (k < 5)
                action = QStringLiteral("Adaugare Cerere %1 - %2").arg(n).arg(name);
            else if (k < 8)
                action = QStringLiteral("Modificare Cerere %1 - %2").arg(n).arg(name);
            else if (k < 9)
                action = QStringLiteral("Numerotare Dispozitii.");
            else
                action = QStringLiteral("Adaugare Cereri din luna ") + monthText(lastMonth - 1);
            // The operator is cut at 16 characters, so the first one is stored as "PRIMARIE-PC1 -
            // a".
            batch.append({i, day, t.toString(QStringLiteral("HH:mm:ss")), action.left(120),
                          QString::fromUtf8(operators[i % 2]).left(16)});
        }
        if (!batch.isEmpty()) log.appendRows(batch);
        counts.log = rows;
    }
};

} // namespace

QString DataSetGenerator::cnp(int year, int month, int day, bool male, int county, int serial) {
    // The first digit joins sex and century: 1 and 2 for the 1900s, 3 and 4 before them, 5 and 6
    // from 2000 on, odd for men. It is needed because the year keeps just its last two digits.
    const int sex = year < 1900 ? (male ? 3 : 4) : year < 2000 ? (male ? 1 : 2) : (male ? 5 : 6);
    // Zero padding gives 1 + 2 + 2 + 2 + 2 + 3 = 12 digits. Padding does not cut, so the county
    // may have at most two digits and the serial three.
    QString body = QStringLiteral("%1%2%3%4%5%6")
                       .arg(sex)
                       .arg(year % 100, 2, 10, QLatin1Char('0'))
                       .arg(month, 2, 10, QLatin1Char('0'))
                       .arg(day, 2, 10, QLatin1Char('0'))
                       .arg(county, 2, 10, QLatin1Char('0'))
                       .arg(serial, 3, 10, QLatin1Char('0'));
    static const char weights[] = "279146358279";
    // Each digit is multiplied by the weight at its position. For a man born on 1 January 2000,
    // county 1, serial 1, the body is 500010101001 and the sum 10 + 4 + 3 + 8 + 9 = 34; 34 % 11
    // leaves 1 as the check digit.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (body.at(i).unicode() - '0') * (weights[i] - '0');
    int check = sum % 11;
    // A remainder of 10 would need two digits, so 1 takes its place.
    if (check == 10) check = 1;
    return body + QString::number(check);
}

DataSetGenerator::Counts DataSetGenerator::writeTables(const QString& folder, const Options& options) {
    Maker maker(options.seed);
    Writer w(folder);
    // A pool of households of which a sliding window applies each month, so that most rows of a
    // month continue the previous month's (the roll-over) and some households come and go.
    const int perMonth = qMax(1, options.perMonth);
    // How many households leave and join from one month to the next, about one in forty but at
    // least one: 125 for 5000, 6 for 240.
    const int shift = qMax(1, perMonth / 40);
    // The highest index used is (months - 1) * shift + perMonth - 1, which stays below this size.
    // For 2 months of 240 the pool holds 252 and the last index is 245.
    const int pool = perMonth + shift * qMax(1, options.months);
    QList<Household> households;
    households.reserve(pool);
    for (int i = 0; i < pool; ++i)
        households.append(maker.household());
    // 0 marks a household that has not applied yet.
    QList<int> firstMonth(pool, 0);
    QList<int> nrCere(pool, 0);
    QList<int> decision(pool, 0);
    // The last month is included, hence the + 1: two months ending at 24323 start at 24322.
    const int firstCode = options.lastMonthCode - options.months + 1;
    int nextCere = 1, nextDecision = 1;
    for (int m = 0; m < options.months; ++m) {
        const int code = firstCode + m;
        for (int k = 0; k < perMonth; ++k) {
            const int i = m * shift + k;
            // Registration happens in the month a household first enters the window; later months
            // reuse its numbers. With 240 per month and a shift of 6, the first month registers 1
            // to 240, and the second drops households 0 to 5 and registers 241 to 246.
            if (firstMonth[i] == 0) {
                firstMonth[i] = code;
                nrCere[i] = nextCere++;
                // One in ten stays without a decision. The counter moves on for the others alone,
                // so decision numbers have no gaps.
                decision[i] = chance(maker.rng(), 0.9) ? nextDecision++ : 0;
            }
            w.add(households[i], firstMonth[i], code, nrCere[i], decision[i], maker.rng());
        }
    }
    w.flush();
    // Must follow the loop, because the entries draw from the application numbers reached there.
    w.writeLog(options.logRows, options.lastMonthCode, maker.rng());
    return w.counts;
}

// The settings and counters below are derived from what writeTables() returned or left on disk, so
// the tables have to be complete first.
DataSetGenerator::Counts DataSetGenerator::writeDemo(const QString& folder) {
    Options o;
    o.months = 2;
    o.perMonth = 240;
    o.lastMonthCode = 2026 * 12 + 12 - 1;
    o.seed = 1126;
    o.logRows = 120;
    const Counts counts = writeTables(folder, o);

    IniFile ini(folder + QStringLiteral("/Fornixa.set"));
    const QString s = QStringLiteral("SETARI");
    ini.writeText(s, QStringLiteral("UAT"), QStringLiteral("Comuna"));
    ini.writeText(s, QStringLiteral("PRIMARIA"), QStringLiteral("PĂDURENI"));
    ini.writeNumber(s, QStringLiteral("TIPLOC"), 0);
    ini.writeText(s, QStringLiteral("SIRUES"), QStringLiteral("13548146"));
    ini.writeText(s, QStringLiteral("JUDET"), QStringLiteral("BACAU"));
    ini.writeText(s, QStringLiteral("CODJUD"), QStringLiteral("04"));
    ini.writeText(s, QStringLiteral("PRIMAR"), QStringLiteral("CONSTANTIN ŢĂRANU"));
    ini.writeText(s, QStringLiteral("VICEPRIMAR"), QStringLiteral("MARIA ŞTEFĂNESCU"));
    ini.writeText(s, QStringLiteral("CONTABIL"), QStringLiteral("ELENA DRĂGAN"));
    ini.writeText(s, QStringLiteral("INTOCMIT"), QStringLiteral("IOANA MĂRGINEANU"));
    ini.writeText(s, QStringLiteral("DIRECTOR"), QStringLiteral("VASILE OLARU"));
    for (int i = 0; i < 11; ++i) {
        // Amounts are stored multiplied by 10000 and keys count from 1: the first limit, 200,
        // becomes Lim1=2000000. The tables here stay the single source for both the aid and the
        // settings.
        ini.writeNumber(s, QStringLiteral("Lim%1").arg(i + 1), qint64(kLimits[i]) * 10000);
        ini.writeNumber(s, QStringLiteral("Cu%1").arg(i + 1), qint64(kAmounts[i]) * 10000);
    }
    const std::pair<const char*, int> supplements[] = {
        {"IndL", kIndL}, {"IndG", kIndG}, {"IndT", kIndT}, {"IndE", kIndE}, {"IndE2", kIndE2}};
    for (const auto& [key, value] : supplements)
        ini.writeNumber(s, QString::fromLatin1(key), qint64(value) * 10000);
    ini.writeNumber(QStringLiteral("SERVER"), QStringLiteral("Versiune"), 10061);
    const int last = o.lastMonthCode;
    ini.writeText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), monthText(last));
    // The counters name the next free number, on the same scale. Numbers run from 1 without gaps,
    // so count + 1 is free: 480 applications give 4810000.
    ini.writeNumber(QStringLiteral("INDEX"), QStringLiteral("NRCRT"), (counts.cereri + 1) * 10000);
    ini.writeNumber(QStringLiteral("INDEX"), QStringLiteral("NROM"), (counts.oameni + 1) * 10000);
    ini.writeNumber(QStringLiteral("INDEX"), QStringLiteral("IDLOG"), (counts.log + 1) * 10000);
    // registration numbers: one per household that applied
    DbfTable cereri = DbfTable::open(folder + QStringLiteral("/Cereri.dbf"));
    // The row count will not do here, since a household applying in both months has two rows with
    // one registration number. The largest number is 246, so the counter becomes 2470000.
    qint64 maxCere = 0;
    const int f = cereri.requireField(u"NR_CERE");
    // Records are numbered from 1 up to and including the count.
    for (qint64 r = 1, n = cereri.recordCount(); r <= n; ++r)
        maxCere = qMax(maxCere, cereri.value(r, f).toLongLong());
    ini.writeNumber(QStringLiteral("INDEX"), QStringLiteral("NR_CERE"), (maxCere + 1) * 10000);
    ini.writeNumber(QStringLiteral("INDEX"), QStringLiteral("ACTUALIZARE"), 10000);

    QFile list(folder + QStringLiteral("/Luni.lst"));
    // Two months are written out by hand to match o.months above; a change there needs one here
    // too.
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate)) // the most recently added month first
        list.write((monthText(last) + QStringLiteral("\r\n") + monthText(last - 1) + QStringLiteral("\r\n"))
                       .toLatin1());
    return counts;
}

} // namespace fx
