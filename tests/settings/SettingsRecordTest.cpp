/*
 * Checks loading, saving and lookup rules of SettingsRecord against real files in a temporary
 * folder tree. Tests that touch the disk build a Folders, put texts into its SettingsFiles, call
 * load or save, and compare the record or the stored text with the expected values. The drives
 * searched for a save folder come from an environment variable, which belongs to the whole
 * process, so it must be set before load and is removed after a test. The later tests work on a
 * default record in memory, without files. Tables of rows supply the edge cases for the tests that
 * have a matching _data slot.
 */
#include "store/SettingsRecord.h"
#include "store/IniFile.h"
#include "store/SettingsFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;

namespace {

// A machine folder, a data folder and a program folder in a fresh temporary folder, and the
// save drives pointed at folders inside it.
struct Folders {
    // Owns the folder tree and deletes it when destroyed. Members are destroyed in reverse order,
    // so files goes first, while the tree still exists.
    QTemporaryDir dir;
    SettingsFiles files;

    // The folders are made before files is pointed at them. The save root is set here too, so a
    // load without further setup searches inside the temporary tree.
    Folders() {
        for (const char* sub : {"machine", "data", "program", "drive"})
            QDir(dir.path()).mkdir(QString::fromLatin1(sub));
        files = SettingsFiles(path("machine"), path("data"), path("program"));
        setSaveRoots({path("drive")});
    }
    // Only joins names; nothing is created or checked, so it can also give the path of a folder
    // that does not exist.
    QString path(const char* sub) const { return dir.filePath(QString::fromLatin1(sub)); }
    void set(const QString& key, const QString& value) {
        files.writeDataText(QStringLiteral("SETARI"), key, value);
    }
    // Static because the variable is shared by the process, not kept per object: a later call
    // replaces the root set by the constructor.
    static void setSaveRoots(const QStringList& roots) {
        qputenv("FORNIXA_SAVE_ROOTS", roots.join(QDir::listSeparator()).toLocal8Bit()); // as PATH is
    }
};

// A month text that gets the rows of the settings check past the month step.
const QString kMonthChosen = QStringLiteral("11.2023");

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for a row.
class SettingsRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after a test function, and after each row of a table, so the next one does not inherit
    // drives inside a folder that is already deleted.
    void cleanup() { qunsetenv("FORNIXA_SAVE_ROOTS"); }

    void dataSetWithoutSettingsLoadsEveryDefault() {
        Folders f;
        // A value in another section gives the data set some content while SETARI stays empty, so
        // the defaults must come from missing keys.
        f.files.writeDataText(QStringLiteral("INDEX"), QStringLiteral("NRCRT"), QStringLiteral("5"));
        const SettingsRecord r = SettingsRecord::load(f.files);

        QCOMPARE(r.uat, QStringLiteral("U.A.T."));
        QCOMPARE(r.tipLocalitate, 0);
        // No county needs its own value, because index 0 is a real county.
        QCOMPARE(r.judet, SettingsRecord::kNoCounty);
        QVERIFY(r.judetName().isEmpty());
        QVERIFY(r.codJud.isEmpty());
        for (const QString& text :
             {r.localit, r.codFiscal, r.primar, r.secretar, r.contabil, r.intocmit, r.director})
            QVERIFY(text.isEmpty());
        // Limits and amounts are pairs by index, eleven of them. The last two amounts are both 25,
        // which matters when a letter is looked up by amount.
        const std::array<double, 11> limits{200, 320, 440, 560, 680, 920, 1040, 1160, 1280, 1386, 2053};
        const std::array<double, 11> amounts{250, 225, 200, 175, 150, 125, 100, 75, 50, 25, 25};
        QCOMPARE(r.lim, limits);
        QCOMPARE(r.cu, amounts);
        QCOMPARE(QList<int>({r.indL, r.indG, r.indT, r.indE, r.indE2}), QList<int>({20, 10, 10, 30, 70}));
        QCOMPARE(r.caleServer, QStringLiteral("-"));
        // loading alone writes nothing into the data set
        QVERIFY(f.files.dataSet().keys(QStringLiteral("SETARI")).isEmpty());
    }

    // A plus after a drive name means that Salvari_Date already exists there. An empty stored text
    // means the key is not written at all.
    void saveFolderIsLookedForOnTheDrives_data() {
        QTest::addColumn<QString>("stored");     // CALESALVARI before loading
        QTest::addColumn<QStringList>("drives"); // "file" = a drive where nothing can be made
        QTest::addColumn<QString>("expected");   // "d1" = <d1>/Salvari_Date
        QTest::addColumn<bool>("writtenBack");
        QTest::newRow("first drive") << "" << QStringList{"d1", "d2"} << "d1" << true;
        QTest::newRow("unusable drive skipped") << "" << QStringList{"file", "d2"} << "d2" << true;
        QTest::newRow("existing folder") << "" << QStringList{"d1+"} << "d1" << true;
        // The record gets "-" but the file keeps its empty value. Storing "-" would count as
        // switched off and end the search for later loads.
        QTest::newRow("no drive works") << "" << QStringList{"file"} << "-" << false;
        QTest::newRow("stored folder kept") << "/srv/saves" << QStringList{"d1"} << "/srv/saves" << false;
        // Unlike an empty value, a stored "-" stops the search, even though d1 could be used.
        QTest::newRow("switched off kept") << "-" << QStringList{"d1"} << "-" << false;
    }
    void saveFolderIsLookedForOnTheDrives() {
        QFETCH(QString, stored);
        QFETCH(QStringList, drives);
        QFETCH(QString, expected);
        QFETCH(bool, writtenBack);
        Folders f;
        QStringList roots;
        for (const QString& d : drives) {
            const QString root = f.dir.filePath(QString(d).remove(QLatin1Char('+')));
            // An ordinary file takes the place of the drive folder, so no folder can be made below
            // it.
            if (d == QLatin1String("file")) {
                QFile file(root);
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else {
                QDir().mkpath(root);
                if (d.endsWith(QLatin1Char('+'))) QDir().mkpath(root + QStringLiteral("/Salvari_Date"));
            }
            roots << root;
        }
        // Replaces the root set by the Folders constructor, and has to come before load, which
        // does the search.
        Folders::setSaveRoots(roots);
        if (!stored.isEmpty()) f.files.writeMachineText(QStringLiteral("CALESALVARI"), stored);

        const SettingsRecord r = SettingsRecord::load(f.files);
        // An expected value starting with d names a drive: "d2" becomes the native path of
        // d2/Salvari_Date in the temporary folder. Other values, such as "-" or "/srv/saves", are
        // compared as they stand.
        const QString want =
            expected.startsWith(QLatin1Char('d'))
                ? QDir::toNativeSeparators(f.dir.filePath(expected) + QStringLiteral("/Salvari_Date"))
                : expected;
        QCOMPARE(r.caleSalvari, want);
        // The folder must really exist after load, not just be named in the record.
        if (want.endsWith(QLatin1String("Salvari_Date"))) QVERIFY(QFileInfo(want).isDir());
        // Read from the machine file rather than the record, to tell a value that was stored from
        // one that was only found.
        const QString onDisk = f.files.readMachineText(QStringLiteral("CALESALVARI"));
        QCOMPARE(onDisk, writtenBack ? want : stored);
    }

    void everyValueSurvivesSaveAndLoad() {
        Folders f;
        // These two are kept in the machine file. They get the same texts as the record below, so
        // the comparison of whole records covers them, and the filled CALESALVARI keeps load from
        // searching the drives.
        f.files.writeMachineText(QStringLiteral("SERVER"), QStringLiteral("/srv/fornixa/Data"));
        f.files.writeMachineText(QStringLiteral("CALESALVARI"), QStringLiteral("/mnt/copii"));
        SettingsRecord r;
        r.uat = QStringLiteral("Municipiul");
        r.localit = QString::fromUtf8("PIATRA NEAMŢ");
        r.tipLocalitate = 2;
        r.codFiscal = QStringLiteral("RO 2613583");
        r.changeCounty(28);
        // Set by hand over the code that changeCounty filled in; loading must return this one and
        // not derive it again from the county.
        r.codJud = QStringLiteral("27");
        r.primar = QString::fromUtf8("Ştefan Mureşan");
        r.secretar = QString::fromUtf8("Ioana Ţâru");
        r.contabil = QString::fromUtf8("Ana Bălăşoiu");
        r.intocmit = QString::fromUtf8("Îndrieş Vlad");
        // The equals sign also separates key and value in an ini line, so this checks that the
        // text is not cut there.
        r.director = QString::fromUtf8("Mihai Vâlcu = şef");
        // Gives limits 300 to 1300 and amounts 300 down to 100. None equals the default at its
        // index, so a lost key would show up as a difference.
        for (int i = 0; i < SettingsRecord::kBrackets; ++i) {
            r.lim[i] = 300 + 100 * i;
            r.cu[i] = 300 - 20 * i;
        }
        r.cu[9] = 25.7; // a fraction typed straight into the file stays
        r.indL = 21;
        r.indG = 11;
        r.indT = 12;
        r.indE = 33;
        r.indE2 = 77;
        r.caleServer = QStringLiteral("/srv/fornixa/Data");
        r.caleSalvari = QStringLiteral("/mnt/copii");
        QVERIFY(r.save(f.files));

        const SettingsRecord back = SettingsRecord::load(f.files);
        // Single fields come first because QCOMPARE prints both values on failure, while the whole
        // comparison below only tells that something differs.
        QCOMPARE(back.localit, r.localit);
        QCOMPARE(back.primar, r.primar);
        QCOMPARE(back.cu, r.cu);
        QVERIFY(back == r);
        // the file holds the keys the rest of the program and older copies read
        QCOMPARE(f.files.readDataText(QStringLiteral("SETARI"), QStringLiteral("JUDET")),
                 QStringLiteral("NEAMT"));
        // The secretary is stored under the key VICEPRIMAR; renaming the key would break reading
        // of existing files.
        QCOMPARE(f.files.readDataText(QStringLiteral("SETARI"), QStringLiteral("VICEPRIMAR")), r.secretar);
        QCOMPARE(f.files.readDataText(QStringLiteral("SETARI"), QStringLiteral("TIPLOC")),
                 QStringLiteral("2"));
        // Keys count from one and the array from zero, so Cu10 holds cu[9]. The fraction is
        // written with a point.
        QCOMPARE(f.files.readDataText(QStringLiteral("SETARI"), QStringLiteral("Cu10")),
                 QStringLiteral("25.7"));
    }

    void saveReportsAFileThatCannotBeWritten() {
        Folders f;
        // Neither missing nor folder inside it was created, so the file has no place to go and
        // save must return false.
        f.files.setDataFolder(f.path("missing/folder"));
        QVERIFY(!SettingsRecord().save(f.files));
    }

    // The field column picks what the test reads back, and numbers are compared as text.
    void storedValuesAreReadLeniently_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UAT by text") << "UAT"
                                     << "Orasul"
                                     << "uat"
                                     << "Orasul";
        // The match ignores letter case, and the record gets the spelling of the list, not the
        // stored one.
        QTest::newRow("UAT letter case") << "UAT"
                                         << "comuna"
                                         << "uat"
                                         << "Comuna";
        QTest::newRow("UAT not in the list") << "UAT"
                                             << "Satul"
                                             << "uat"
                                             << "U.A.T.";
        QTest::newRow("TIPLOC") << "TIPLOC"
                                << "1"
                                << "tip"
                                << "1";
        // The value 2 survives a round trip, so 3 is the first one past the end and falls back to
        // 0.
        QTest::newRow("TIPLOC out of the list") << "TIPLOC"
                                                << "3"
                                                << "tip"
                                                << "0";
        QTest::newRow("TIPLOC not a number") << "TIPLOC"
                                             << "ORASUL"
                                             << "tip"
                                             << "0";
        QTest::newRow("limit unreadable") << "Lim3"
                                          << "abc"
                                          << "lim3"
                                          << "440";
        // A key that is present but empty counts as unreadable and gives the default 440, not 0.
        QTest::newRow("limit empty") << "Lim3"
                                     << ""
                                     << "lim3"
                                     << "440";
        QTest::newRow("limit stored") << "Lim3"
                                      << "450"
                                      << "lim3"
                                      << "450";
        // A comma is not accepted as the decimal sign. The whole text is rejected, giving the
        // default 25 rather than 2.
        QTest::newRow("amount unreadable") << "Cu11"
                                           << "2,5"
                                           << "cu11"
                                           << "25";
        // The fraction is cut off, not rounded: 70.9 gives 70, where rounding would give 71.
        QTest::newRow("supplement fraction dropped") << "IndE2"
                                                     << "70.9"
                                                     << "indE2"
                                                     << "70";
        QTest::newRow("supplement unreadable") << "IndE2"
                                               << "x"
                                               << "indE2"
                                               << "70";
    }
    void storedValuesAreReadLeniently() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        Folders f;
        f.set(key, text);
        const SettingsRecord r = SettingsRecord::load(f.files);
        // Keys count from one, so Lim3 is lim[2] and Cu11 is cu[10]. A field not named here falls
        // through to indE2.
        const QString value = field == QLatin1String("uat")    ? r.uat
                              : field == QLatin1String("tip")  ? QString::number(r.tipLocalitate)
                              : field == QLatin1String("lim3") ? QString::number(r.lim[2])
                              : field == QLatin1String("cu11") ? QString::number(r.cu[10])
                                                               : QString::number(r.indE2);
        QCOMPARE(value, expected);
    }

    void countyAndItsCode_data() {
        QTest::addColumn<QString>("judet");  // JUDET stored ("-" none)
        QTest::addColumn<QString>("codjud"); // CODJUD stored ("-" none)
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("abbreviation");
        QTest::newRow("code derived") << "ARAD"
                                      << "-"
                                      << "ARAD"
                                      << "02"
                                      << "AR";
        // A stored code is taken as it is, without the leading zero a derived code such as "02"
        // has.
        QTest::newRow("stored code wins") << "ARAD"
                                          << "7"
                                          << "ARAD"
                                          << "7"
                                          << "AR";
        QTest::newRow("small letters") << "bacau"
                                       << "-"
                                       << "BACAU"
                                       << "04"
                                       << "BC";
        // The sectors are entries of their own with their own codes, yet this one shares the
        // abbreviation B with BUCURESTI.
        QTest::newRow("last sector") << "SECTOR 6"
                                     << "-"
                                     << "SECTOR 6"
                                     << "48"
                                     << "B";
        // An unknown name leaves no county, so there is nothing to derive a code from.
        QTest::newRow("unknown county") << "NARNIA"
                                        << "-"
                                        << ""
                                        << ""
                                        << "";
        // The stored code is kept even when no county is set.
        QTest::newRow("code without county") << "-"
                                             << "12"
                                             << ""
                                             << "12"
                                             << "";
    }
    void countyAndItsCode() {
        QFETCH(QString, judet);
        QFETCH(QString, codjud);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, abbreviation);
        Folders f;
        // A dash leaves the key out of the file, which differs from storing an empty text.
        if (judet != QLatin1String("-")) f.set(QStringLiteral("JUDET"), judet);
        if (codjud != QLatin1String("-")) f.set(QStringLiteral("CODJUD"), codjud);
        const SettingsRecord r = SettingsRecord::load(f.files);
        QCOMPARE(r.judetName(), name);
        QCOMPARE(r.codJud, code);
        QCOMPARE(r.judetAbbreviation(), abbreviation);
    }

    // One index serves both lists, so an entry added to or moved in one needs the same change in
    // the other. The pairs sample places across the lists to catch a shift.
    void countyListsMatchIndexForIndex() {
        const QStringList& names = SettingsRecord::countyNames();
        const QStringList& abbreviations = SettingsRecord::countyAbbreviations();
        QCOMPARE(names.size(), 48);
        QCOMPARE(abbreviations.size(), names.size());
        const QList<QPair<QString, QString>> pairs{{"ALBA", "AB"},    {"CALARASI", "CL"},
                                                   {"IASI", "II"},    {"SATU-MARE", "SM"},
                                                   {"VRANCEA", "VN"}, {"BUCURESTI", "B"}};
        for (const auto& [name, abbreviation] : pairs)
            QCOMPARE(abbreviations.at(names.indexOf(name)), abbreviation);
    }

    void choosingACounty() {
        SettingsRecord r;
        r.changeCounty(1);
        QCOMPARE(r.codJud, QStringLiteral("02"));
        QVERIFY(!r.showsBacauReport());
        // The report follows the county at once, but the code does not: it is filled in only when
        // empty, so "02" from county 1 remains until it is cleared.
        r.changeCounty(3);
        QVERIFY(r.showsBacauReport());
        QCOMPARE(r.codJud, QStringLiteral("02")); // a code already there stays
        r.codJud.clear();
        r.changeCounty(3);
        QCOMPARE(r.codJud, QStringLiteral("04"));
        r.changeCounty(1);
        QVERIFY(!r.showsBacauReport());
        // With 48 counties the last index is 47, so 48 is just past the end and must leave no
        // county chosen.
        r.changeCounty(48);
        QCOMPARE(r.judet, SettingsRecord::kNoCounty);
        QVERIFY(!r.showsBacauReport());
    }

    // The rows fix the order of the check: month, UAT name, county, fiscal code. With several
    // values missing, only the first message is given.
    void settingsCheckStopsAtTheFirstMissingValue_data() {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("localit");
        QTest::addColumn<int>("judet");
        QTest::addColumn<QString>("codFiscal");
        QTest::addColumn<QString>("message");
        // The leading carriage return is part of the message and is compared too.
        const QString monthMsg = QStringLiteral("\rAlegeti mai intai luna de la butonul Perioada!");
        const QString uatMsg = QStringLiteral("\rCompletati la Administrare denumirea UAT!");
        const QString countyMsg = QStringLiteral("\rAlegeti la Administrare Judetul!");
        const QString fiscalMsg = QStringLiteral("\rCompletati la Administrare Codul Fiscal");
        QTest::newRow("nothing set") << ""
                                     << "" << -1 << "" << monthMsg;
        QTest::newRow("month missing, rest set") << ""
                                                 << "SASCUT" << 3 << "4278680" << monthMsg;
        QTest::newRow("UAT name missing") << kMonthChosen << "" << -1 << "" << uatMsg;
        // A name made of blanks counts as missing.
        QTest::newRow("UAT name blanks") << kMonthChosen << "  " << 3 << "4278680" << uatMsg;
        QTest::newRow("county missing") << kMonthChosen << "SASCUT" << -1 << "" << countyMsg;
        // County 0 is a valid choice, so the check must go on to the fiscal code.
        QTest::newRow("fiscal code missing") << kMonthChosen << "SASCUT" << 0 << "" << fiscalMsg;
        // An empty message means that nothing is missing.
        QTest::newRow("all set") << kMonthChosen << "SASCUT" << 3 << "4278680"
                                 << "";
    }
    void settingsCheckStopsAtTheFirstMissingValue() {
        QFETCH(QString, month);
        QFETCH(QString, localit);
        QFETCH(int, judet);
        QFETCH(QString, codFiscal);
        QFETCH(QString, message);
        SettingsRecord r;
        r.localit = localit;
        r.changeCounty(judet);
        r.codFiscal = codFiscal;
        // The month is not a field of the record, so it is passed in.
        QCOMPARE(r.checkMessage(month), message);
    }

    void letterOfAnAmount_data() {
        QTest::addColumn<double>("cu11");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("letter");
        QTest::newRow("first row") << 25.0 << qint64(250) << "a";
        QTest::newRow("second row") << 25.0 << qint64(225) << "b";
        // The search runs from the first row and stops at the first match: 25 stands in rows 10
        // and 11, and the answer is j, not k.
        QTest::newRow("same amount in rows 10 and 11") << 25.0 << qint64(25) << "j";
        // The amount is compared without its fraction: 30.9 counts as 30 and matches row 11.
        // Rounded to 31 it would match no row.
        QTest::newRow("only in row 11") << 30.9 << qint64(30) << "k";
        // An amount found in no row gives j as well, so j alone does not prove a match with row
        // 10.
        QTest::newRow("no row") << 25.0 << qint64(226) << "j";
        QTest::newRow("zero") << 25.0 << qint64(0) << "j";
    }
    void letterOfAnAmount() {
        QFETCH(double, cu11);
        QFETCH(qint64, amount);
        QFETCH(QString, letter);
        SettingsRecord r;
        // The other ten amounts keep their defaults, so only the last row varies between the
        // cases.
        r.cu[10] = cu11;
        QCOMPARE(r.letterOfAmount(amount), letter);
    }
};

// Runs the tests with a core application, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SettingsRecordTest)
#include "SettingsRecordTest.moc"
