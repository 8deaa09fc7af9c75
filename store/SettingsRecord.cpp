/*
 * Moves the town hall's settings between the record in memory and the text keys of the settings
 * files. Loading starts from the record's defaults and replaces a value only where the file holds
 * a usable one, so an incomplete file still gives a complete record. Numbers are stored as whole
 * ten-thousandths and divided or multiplied at this boundary. The fixed lists serve both
 * directions: the county is stored by name and found again by its place in the list, which the
 * abbreviations and the county code also depend on.
 */
#include "store/SettingsRecord.h"

#include "platform/Platform.h"
#include "store/IniFile.h"
#include "store/SettingsFiles.h"

#include <QDir>

#include <cmath>
#include <optional>

namespace fx {

namespace {

const QString kSection = QStringLiteral("SETARI");
const QString kSaveFolderName = QStringLiteral("Salvari_Date");

// Keys count from 1 while the arrays count from 0: index 0 gives Lim1 and index 10 gives Lim11.
QString limKey(int i) {
    return QStringLiteral("Lim") + QString::number(i + 1);
}
QString cuKey(int i) {
    return QStringLiteral("Cu") + QString::number(i + 1);
}

// The stored number in lei, or nullopt when the key is missing or does not hold a number.
std::optional<double> storedLei(const SettingsFiles& files, const QString& key) {
    bool ok = false;
    const qint64 t = IniFile::parseNumber(files.readDataText(kSection, key), &ok);
    if (!ok) return std::nullopt;
    // The file counts ten-thousandths: a parsed 12805000 becomes 1280.5 lei.
    return double(t) / 10000.0;
}

// Rounds to the nearest unit, because a product that lands a hair under a whole number would lose
// one ten-thousandth if it were cut off.
qint64 toTenThousandths(double lei) {
    return std::llround(lei * 10000.0);
}

// The folder of automatic saves on the first save drive where it exists or can be made.
QString findSaveFolder() {
    // Drives are tried in the order given and the first success ends the search. mkpath also
    // succeeds for a folder that already exists, so looking for the folder may create it.
    for (const QString& root : platform::saveDriveRoots()) {
        const QString folder = QDir(root).filePath(kSaveFolderName);
        if (QDir().mkpath(folder)) return QDir::toNativeSeparators(folder);
    }
    return {};
}

} // namespace

const QStringList& SettingsRecord::uatKinds() {
    static const QStringList list{QStringLiteral("U.A.T."), QStringLiteral("Comuna"),
                                  QStringLiteral("Primaria"), QStringLiteral("Orasul"),
                                  QStringLiteral("Municipiul")};
    return list;
}

const QStringList& SettingsRecord::localityTypes() {
    static const QStringList list{QStringLiteral("COMUNA"), QStringLiteral("ORASUL"),
                                  QStringLiteral("MUNICIPIUL")};
    return list;
}

// The order carries meaning: JUDET is looked up here by name, the position plus one gives the
// county code, and kBacau is the fixed index 3. Inserting or moving a name would shift all of
// these.
const QStringList& SettingsRecord::countyNames() {
    static const QStringList list =
        QStringLiteral(
            "ALBA|ARAD|ARGES|BACAU|BIHOR|BISTRITA-NASAUD|BOTOSANI|BRASOV|BRAILA|BUZAU|CARAS-SEVERIN|CALARASI|"
            "CLUJ|CONSTANTA|COVASNA|DAMBOVITA|DOLJ|GALATI|GIURGIU|GORJ|HARGHITA|HUNEDOARA|IALOMITA|IASI|"
            "ILFOV|"
            "MARAMURES|MEHEDINTI|MURES|NEAMT|OLT|PRAHOVA|SATU-MARE|SALAJ|SIBIU|SUCEAVA|TELEORMAN|TIMIS|"
            "TULCEA|"
            "VASLUI|VALCEA|VRANCEA|BUCURESTI|SECTOR 1|SECTOR 2|SECTOR 3|SECTOR 4|SECTOR 5|SECTOR 6")
            .split(QLatin1Char('|'));
    return list;
}

// Must keep the same length and order as countyNames(). The seven closing "B" entries belong to
// BUCURESTI and its six sectors.
const QStringList& SettingsRecord::countyAbbreviations() {
    static const QStringList list = QStringLiteral("AB|AR|AG|BC|BH|BN|BT|BV|BR|BZ|CS|CL|CJ|CT|CV|DB|DJ|GL|GR|"
                                                   "GJ|HR|HD|IL|II|IF|MM|MH|MS|NT|OT|PH|SM|SJ|"
                                                   "SB|SV|TR|TM|TL|VS|VL|VN|B|B|B|B|B|B|B")
                                        .split(QLatin1Char('|'));
    return list;
}

QString SettingsRecord::judetName() const {
    // The range test also covers kNoCounty (-1), which gives an empty name; checkMessage relies on
    // that to see that no county is chosen.
    return judet >= 0 && judet < countyNames().size() ? countyNames().at(judet) : QString();
}

QString SettingsRecord::judetAbbreviation() const {
    return judet >= 0 && judet < countyAbbreviations().size() ? countyAbbreviations().at(judet) : QString();
}

void SettingsRecord::changeCounty(int index) {
    judet = index >= 0 && index < countyNames().size() ? index : kNoCounty;
    // BACAU at index 3 gives "04". Once filled, the code is no longer empty, so a later change of
    // county leaves it as it is.
    if (judet != kNoCounty && codJud.isEmpty())
        codJud = QStringLiteral("%1").arg(judet + 1, 2, 10, QLatin1Char('0'));
}

// Tests run in a fixed order (month, name of the UAT, county, fiscal code) and stop at the first
// gap, so one message is given at a time. Text made only of spaces counts as missing.
QString SettingsRecord::checkMessage(const QString& workingMonth) const {
    if (workingMonth.trimmed().isEmpty())
        return QStringLiteral("\rAlegeti mai intai luna de la butonul Perioada!");
    if (localit.trimmed().isEmpty()) return QStringLiteral("\rCompletati la Administrare denumirea UAT!");
    if (judetName().isEmpty()) return QStringLiteral("\rAlegeti la Administrare Judetul!");
    if (codFiscal.trimmed().isEmpty()) return QStringLiteral("\rCompletati la Administrare Codul Fiscal");
    return {};
}

QString SettingsRecord::letterOfAmount(qint64 amount) const {
    // The lowest row wins when amounts repeat: with the default table 25 stands in rows 10 and 11,
    // and the answer is "j". An amount of 175.5 in the table matches 175.
    for (int i = 0; i < kBrackets; ++i)
        if (qint64(std::trunc(cu[i])) == amount) return QString(QChar(u'a' + i));
    return QStringLiteral("j");
}

SettingsRecord SettingsRecord::load(SettingsFiles& files) {
    SettingsRecord r;

    QString saves = files.readMachineText(QStringLiteral("CALESALVARI"));
    if (saves.isEmpty()) {
        saves = findSaveFolder();
        // The "-" stays in memory only. The key remains empty in the machine file, so the next
        // load searches the drives again.
        if (saves.isEmpty())
            saves = QStringLiteral("-");
        else
            files.writeMachineText(QStringLiteral("CALESALVARI"), saves);
    }
    r.caleSalvari = saves;

    const QString server = files.readMachineText(QStringLiteral("SERVER"));
    r.caleServer = server.isEmpty() ? QStringLiteral("-") : server;

    const QString uat = files.readDataText(kSection, QStringLiteral("UAT")).trimmed();
    // a text that is not one of the list's (or none) selects the first item
    r.uat = uatKinds().at(0);
    for (const QString& kindText : uatKinds())
        if (kindText.compare(uat, Qt::CaseInsensitive) == 0) r.uat = kindText;

    r.localit = files.readDataText(kSection, QStringLiteral("PRIMARIA"));
    r.codFiscal = files.readDataText(kSection, QStringLiteral("SIRUES"));
    // An unknown or missing name gives index -1, which changeCounty turns into kNoCounty. The code
    // is still empty here, so a known county fills it; this must run before the stored code is
    // read, or the derived one would not be there as a fallback.
    r.changeCounty(int(
        countyNames().indexOf(files.readDataText(kSection, QStringLiteral("JUDET")).trimmed().toUpper())));
    // a code typed by the clerk wins over the one derived from the county
    const QString storedCode = files.readDataText(kSection, QStringLiteral("CODJUD"));
    if (!storedCode.isEmpty()) r.codJud = storedCode;
    r.primar = files.readDataText(kSection, QStringLiteral("PRIMAR"));
    r.secretar = files.readDataText(kSection, QStringLiteral("VICEPRIMAR"));
    r.contabil = files.readDataText(kSection, QStringLiteral("CONTABIL"));
    r.intocmit = files.readDataText(kSection, QStringLiteral("INTOCMIT"));
    r.director = files.readDataText(kSection, QStringLiteral("DIRECTOR"));
    // Stored as a number like the amounts: 20000 gives index 2, MUNICIPIUL. An index outside the
    // list leaves the default 0.
    if (const auto t = storedLei(files, QStringLiteral("TIPLOC"))) {
        const int index = int(std::trunc(*t));
        if (index >= 0 && index < localityTypes().size()) r.tipLocalitate = index;
    }

    // Each key stands alone: a missing Lim4 keeps its default while Cu4 is still taken from the
    // file.
    for (int i = 0; i < kBrackets; ++i) {
        if (const auto v = storedLei(files, limKey(i))) r.lim[i] = *v;
        if (const auto v = storedLei(files, cuKey(i))) r.cu[i] = *v;
    }

    // Supplements are whole lei, so a stored 305000 (30.5) is read as 30, and the next save writes
    // 300000.
    const auto supplement = [&](const char* key, int& value) {
        if (const auto v = storedLei(files, QString::fromLatin1(key))) value = int(std::trunc(*v));
    };
    supplement("IndL", r.indL);
    supplement("IndG", r.indG);
    supplement("IndT", r.indT);
    supplement("IndE", r.indE);
    supplement("IndE2", r.indE2);
    return r;
}

bool SettingsRecord::save(SettingsFiles& files) const {
    const auto text = [&](const char* key, const QString& value) {
        return files.writeDataText(kSection, QString::fromLatin1(key), value);
    };
    const auto number = [&](const QString& key, qint64 tenThousandths) {
        return files.writeDataNumber(kSection, key, tenThousandths);
    };
    // The && chain stops at the first write that fails, and ok then keeps the loop and the closing
    // chain from writing anything more. Widening to qint64 before multiplying keeps the product
    // from overflowing an int.
    bool ok = text("UAT", uat) && text("PRIMARIA", localit) && text("SIRUES", codFiscal) &&
              text("JUDET", judetName()) && text("CODJUD", codJud) && text("PRIMAR", primar) &&
              text("VICEPRIMAR", secretar) && text("CONTABIL", contabil) && text("INTOCMIT", intocmit) &&
              text("DIRECTOR", director) && number(QStringLiteral("TIPLOC"), qint64(tipLocalitate) * 10000);
    for (int i = 0; ok && i < kBrackets; ++i)
        ok = number(limKey(i), toTenThousandths(lim[i])) && number(cuKey(i), toTenThousandths(cu[i]));
    return ok && number(QStringLiteral("IndL"), qint64(indL) * 10000) &&
           number(QStringLiteral("IndG"), qint64(indG) * 10000) &&
           number(QStringLiteral("IndT"), qint64(indT) * 10000) &&
           number(QStringLiteral("IndE"), qint64(indE) * 10000) &&
           number(QStringLiteral("IndE2"), qint64(indE2) * 10000);
}

} // namespace fx
