// Imports from the VMG and ASF registers, on saves built here with those registers' own layouts
// (other field order and widths, extra fields): which cases come, how they are copied, what an
// earlier import leaves, the refusals that change nothing, a kill in the middle, the window and
// fornixa-cli import.

#include "Files.h"
#include "applist/ListFixture.h"
#include "support/ChildProcess.h"

#include "backup/RegisterImport.h"
#include "backup/SaveArchive.h"
#include "base/Progress.h"
#include "register/ui/TPerioadaF.h"
#include "store/DataStore.h"

#include <QAction>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>

using namespace fx;
using namespace fx::test;
using dbf::DbfTable;
using dbf::FieldDef;

namespace {

// The tables of another register, written with its layout and packed into a save.
struct Register {
    // The tables lie in the subfolder t and the finished saves beside it, so a second pack does
    // not take an earlier save in with the tables.
    QTemporaryDir dir;
    QString save(const QString& name) const { return dir.filePath(name); }
    // The folder t must exist before the first call, which is why the builders make it first. The
    // table object goes out of scope at the end, before anything is packed.
    void table(const QString& file, const dbf::FieldList& fields, const QList<QVariantMap>& rows) {
        DbfTable t = DbfTable::create(dir.filePath(QStringLiteral("t/") + file), fields);
        for (const QVariantMap& r : rows)
            t.append(r);
    }
    // Each call packs what t holds at that moment. A test can therefore change or remove a table
    // after the first save and pack again under another name.
    QString pack(const QString& name) {
        NullProgress p;
        const QString folder = dir.filePath(QStringLiteral("t"));
        // AsTheyAre puts the tables in without the preparation a normal save gives them, so the
        // import meets the bytes as they were written here.
        writeSaveArchive(folder, dataSetFiles(folder), save(name), TablePreparation::AsTheyAre, p);
        return save(name);
    }
};

// Only the fields a case needs are named; the others stay blank in the record, which is also how
// the import meets missing values.
QVariantMap row(std::initializer_list<std::pair<const char*, QVariant>> values) {
    QVariantMap m;
    for (const auto& [k, v] : values)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// A VMG save: the cases in a table whose fields come in another order, wider, with extras.
QString vmgSave(Register& reg) {
    QDir().mkpath(reg.dir.filePath(QStringLiteral("t")));
    // Of the five cases only 10, 13 and 14 qualify. Case 11 fails on CALDURA, which is "L" instead
    // of "G", and case 12 on STARE, which is not APROBATA. The table name is in capitals here and
    // in mixed case for the ASF save, and the import must find both.
    reg.table(QStringLiteral("CERERI.DBF"),
              {FieldDef::text("NUME", 50),         FieldDef::numeric("IDCERERE", 8),
               FieldDef::text("STARE", 12),        FieldDef::text("CALDURA", 1),
               FieldDef::numeric("CERENR", 6),     FieldDef::date("CEREDATA"),
               FieldDef::text("CNP", 13),          FieldDef::text("LOCALIT", 40),
               FieldDef::text("STR", 40),          FieldDef::text("STRNR", 6),
               FieldDef::text("BLOC", 6),          FieldDef::text("SCARA", 4),
               FieldDef::text("ETAJ", 4),          FieldDef::text("APART", 4),
               FieldDef::numeric("NRMEMBRI", 3),   FieldDef::numeric("VENITP", 10, 2),
               FieldDef::numeric("VENITV", 10, 2), FieldDef::numeric("VENITA", 10, 2),
               FieldDef::text("ASF", 1),           FieldDef::text("STCIV", 2),
               FieldDef::text("SITSCOL", 2),       FieldDef::text("OBSERVATII", 80)},
              {row({{"IDCERERE", 10},
                    {"STARE", "APROBATA"},
                    {"CALDURA", "G"},
                    {"CERENR", 7},
                    {"CEREDATA", QDate(2026, 10, 1)},
                    {"NUME", "IONESCU MARIA"},
                    {"CNP", "2800101123456"},
                    {"LOCALIT", "PADURENI"},
                    {"STR", "Unirii"},
                    {"STRNR", "5"},
                    {"NRMEMBRI", 5},
                    {"VENITP", 100},
                    {"VENITV", 20.5},
                    {"VENITA", 4},
                    {"ASF", "X"},
                    {"STCIV", "C"},
                    {"SITSCOL", "G"}}),
               row({{"IDCERERE", 11},
                    {"STARE", "APROBATA"},
                    {"CALDURA", "L"},
                    {"CERENR", 8},
                    {"NUME", "LEMNE ION"}}),
               row({{"IDCERERE", 12},
                    {"STARE", "SUSPENDATA"},
                    {"CALDURA", "G"},
                    {"CERENR", 9},
                    {"NUME", "SUSPENDAT ION"}}),
               // two cases with the same number and date stay two applications
               row({{"IDCERERE", 13},
                    {"STARE", "APROBATA"},
                    {"CALDURA", "G"},
                    {"CERENR", 3},
                    {"CEREDATA", QDate(2026, 9, 1)},
                    {"NUME", "A DOUA"},
                    {"STR", "Mare"},
                    {"BLOC", "B1"},
                    {"SCARA", "2"},
                    {"ETAJ", "3"},
                    {"APART", "14"}}),
               row({{"IDCERERE", 14},
                    {"STARE", "APROBATA"},
                    {"CALDURA", "G"},
                    {"CERENR", 3},
                    {"CEREDATA", QDate(2026, 9, 1)},
                    {"NUME", "A TREIA"},
                    {"STR", "  \"Lunga\"   Veche "}})});
    QList<QVariantMap> members;
    // The values in the braces are evaluated from left to right, so CUANTUMP sees the counter
    // before RUDACOD raises it. The five members get the codes 1, 2, 3, 4 and 0, and the fifth has
    // no CUANTUMP: its income is 10 + 0.5 = 10.5, against 11.5 for the others.
    int code = 0;
    for (const char* name : {"IONESCU MARIA", "IONESCU ION", "IONESCU DAN", "IONESCU ANA", "IONESCU VASILE"})
        members << row({{"IDCERERE", 10},
                        {"NUME", name},
                        {"CNPDATA", "1900101000001"},
                        {"CUANTUMV", 10},
                        {"CUANTUMP", code == 4 ? QVariant() : QVariant(1)},
                        {"CUANTUMA", 0.5},
                        {"RUDACOD", ++code == 5 ? 0 : code}});
    // The members of case 13 are stored child first and with one of case 14 between them, so the
    // import can't rely on stored order to group or arrange them. The member of case 11 must not
    // come in at all.
    members << row({{"IDCERERE", 11}, {"NUME", "LEMNE ION"}, {"RUDACOD", 1}})
            << row({{"IDCERERE", 13}, {"NUME", "A DOUA COPIL"}, {"RUDACOD", 4}})
            << row({{"IDCERERE", 14}, {"NUME", "A TREIA"}, {"RUDACOD", 1}})
            << row({{"IDCERERE", 13}, {"NUME", "A DOUA"}, {"RUDACOD", 1}});
    reg.table(QStringLiteral("Oameni.dbf"),
              {FieldDef::numeric("IDCERERE", 8), FieldDef::numeric("RUDACOD", 2), FieldDef::text("NUME", 60),
               FieldDef::text("CNPDATA", 13), FieldDef::numeric("CUANTUMV", 8, 2),
               FieldDef::numeric("CUANTUMP", 8, 2), FieldDef::numeric("CUANTUMA", 8, 2),
               FieldDef::date("NASCUT")},
              members);
    return reg.pack(QStringLiteral("vmg.416"));
}

// An ASF save: members hang on inquiries; the relationship code is text.
QString asfSave(Register& reg, bool withInquiries = true) {
    QDir().mkpath(reg.dir.filePath(QStringLiteral("t")));
    // The layout differs from the VMG one: the street is in STRADA, the flat in APT, and there is
    // no count of members and no income on the case. Both have to be worked out from the members.
    // Case 22 is INCETATA and stays out.
    reg.table(
        QStringLiteral("Cereri.dbf"),
        {FieldDef::numeric("IDCERERE", 10), FieldDef::text("STARE", 10), FieldDef::text("CALDURA", 2),
         FieldDef::numeric("CERENR", 8), FieldDef::date("CEREDATA"), FieldDef::text("NUME", 40),
         FieldDef::text("CNP", 13), FieldDef::text("LOCALIT", 30), FieldDef::text("STRADA", 30),
         FieldDef::text("STRNR", 5), FieldDef::text("APT", 5), FieldDef::numeric("NRCAMERE", 2),
         FieldDef::text("L416", 1), FieldDef::text("ASIG", 1), FieldDef::text("STCIV", 2),
         FieldDef::text("SITSCOL", 2)},
        {row({{"IDCERERE", 20},
              {"STARE", "ACTIVA"},
              {"CALDURA", "G"},
              {"CERENR", 1},
              {"NUME", "POP ANA"},
              {"STRADA", "Florilor"},
              {"APT", "2"},
              {"NRCAMERE", 3},
              {"ASIG", "X"}}),
         row({{"IDCERERE", 21},
              {"STARE", "ACTIVA"},
              {"CALDURA", "G"},
              {"CERENR", 2},
              {"NUME", "RUS DAN"},
              {"L416", "X"}}),
         row({{"IDCERERE", 22}, {"STARE", "INCETATA"}, {"CALDURA", "G"}, {"CERENR", 3}, {"NUME", "GATA"}})});
    if (withInquiries)
        reg.table(QStringLiteral("Anchete.dbf"),
                  {FieldDef::numeric("IDANCHET", 10), FieldDef::numeric("IDCERERE", 10),
                   FieldDef::date("LADATA"), FieldDef::text("CONSTAT", 50)},
                  {row({{"IDANCHET", 100}, {"IDCERERE", 20}, {"LADATA", QDate(2026, 1, 10)}}),
                   row({{"IDANCHET", 102}, {"IDCERERE", 20}, {"LADATA", QDate(2026, 3, 1)}}),
                   row({{"IDANCHET", 101}, {"IDCERERE", 20}, {"LADATA", QDate(2026, 3, 1)}}),
                   row({{"IDANCHET", 110}, {"IDCERERE", 21}, {"LADATA", QDate(2025, 5, 5)}}),
                   row({{"IDANCHET", 120}, {"IDCERERE", 22}, {"LADATA", QDate(2026, 5, 5)}})});
    // The members of inquiries 100 and 101 have names of their own, so a wrong choice of inquiry
    // shows at once in the list of members. The code " 1" has a leading blank and must still count
    // as 1.
    reg.table(QStringLiteral("Oameni.dbf"),
              {FieldDef::numeric("IDANCHET", 10), FieldDef::text("NUME", 40), FieldDef::text("CNPDATA", 13),
               FieldDef::numeric("CUANTUMV", 9, 2), FieldDef::numeric("CUANTUMA", 9, 2),
               FieldDef::text("RUDACOD", 3)},
              {row({{"IDANCHET", 100}, {"NUME", "POP ANA VECHE"}, {"RUDACOD", "1"}}),
               row({{"IDANCHET", 101}, {"NUME", "POP ANA MAI MIC"}, {"RUDACOD", "1"}}),
               row({{"IDANCHET", 102},
                    {"NUME", "POP ANA"},
                    {"CUANTUMV", 300},
                    {"CUANTUMA", 50},
                    {"RUDACOD", " 1"}}),
               row({{"IDANCHET", 102}, {"NUME", "POP MIHAI"}, {"CUANTUMV", 200}, {"RUDACOD", "4"}}),
               row({{"IDANCHET", 110}, {"NUME", "RUS DAN"}, {"CUANTUMA", 10}, {"RUDACOD", "1"}}),
               row({{"IDANCHET", 110}, {"NUME", "RUS IOANA"}, {"RUDACOD", "3"}}),
               row({{"IDANCHET", 120}, {"NUME", "GATA"}, {"RUDACOD", "1"}})});
    return reg.pack(QStringLiteral("asf.as2"));
}

// The tables' bytes, to show that nothing changed.
QList<QByteArray> tables(ListFixture& f) {
    // Whole files are compared, so even a deleted record or a changed header would show, where a
    // query would see only the rows.
    return {fileBytes(f.table("Cereri")), fileBytes(f.table("Oameni"))};
}

// The result is returned unchecked, because the tests expect refusals as well as success, and one
// of them expects an exception.
ImportResult import(ListFixture& f, ImportSource s, const QString& save) {
    NullProgress p;
    return importRegister(f.ctx, s, save, p);
}

// The working month's applications of a register: "SUBSEMN|ADRESA|NR_MEMBRI|TVENIT|..." sorted.
QStringList applications(ListFixture& f, const QString& where) {
    QStringList out;
    for (const QVariantList& r :
         f.query(QStringLiteral(
                     "SELECT SUBSEMN, ADRESA, NR_MEMBRI, TVENIT, L416, ASF, NRCAM, ASIG, NR_LUNI, "
                     "NR_DISP, STATUT, CUAJUT, NR_CERE, LUNADEC - LUNACRT, CUANTUM, TOTAL FROM Cereri "
                     "WHERE LUNACRT = ? AND ") +
                     where + QStringLiteral(" ORDER BY SUBSEMN"),
                 {f.ctx.workingMonthCode()})
             .rows) {
        // A missing value becomes an empty cell between two bars, while a stored zero shows as 0,
        // so the two stay apart in the expected texts.
        QStringList cells;
        for (const QVariant& v : r)
            cells << v.toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The members of an application by its applicant: "TITULAR:CALITATE:VENIT" in stored order.
QStringList membersOf(ListFixture& f, const QString& applicant) {
    QStringList out;
    for (const QVariantList& r :
         f.query(
              QStringLiteral("SELECT o.TITULAR, o.CALITATE, o.VENIT FROM Oameni o JOIN Cereri c ON c.NRCRT = "
                             "o.NRCRT WHERE c.SUBSEMN = ? AND c.LUNACRT = ? ORDER BY o.rowid"),
              {applicant, f.ctx.workingMonthCode()})
             .rows)
        out << r[0].toString() + QLatin1Char(':') + r[1].toString() + QLatin1Char(':') + r[2].toString();
    return out;
}

} // namespace

class ImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importsVmgCases();
    void importsTheLatestAsfInquiry();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void aValueThatDoesNotFitTakesNoNumber();
    void killedImportLeavesBeforeOrAfter();
    void fromTheWindowAndTheCommandLine();
};

void ImportTest::importsVmgCases() {
    ListFixture f;
    Register reg;
    const QString save = vmgSave(reg);
    // Three applications try the limits of what an import may remove. This one is marked L416 in
    // the working month and must go; the one marked only ASF and the one of another month must
    // stay.
    const qint64 byHand = f.add({.name = QStringLiteral("MANUAL L416")});
    f.ctx.db->exec(QStringLiteral("UPDATE Cereri SET L416 = 'X' WHERE NRCRT = ?"), {byHand});
    const qint64 asfOnly = f.add({.name = QStringLiteral("DOAR ASF")});
    f.ctx.db->exec(QStringLiteral("UPDATE Cereri SET ASF = 'X' WHERE NRCRT = ?"), {asfOnly});
    const qint64 otherMonth =
        f.add({.month = QStringLiteral("11.2026"), .name = QStringLiteral("ALTA LUNA")});
    f.ctx.db->exec(QStringLiteral("UPDATE Cereri SET L416 = 'X' WHERE NRCRT = ?"), {otherMonth});

    // The second round has to end in the same state as the first: it removes the three
    // applications that the first brought in and adds them again.
    for (int round = 0; round < 2; ++round) { // the second import replaces the first
        const ImportResult r = import(f, ImportSource::Vmg, save);
        QCOMPARE(r.outcome, ImportResult::Outcome::Imported);
        QCOMPARE(r.applications, 3);
        QCOMPARE(r.members, 8);
        QCOMPARE(r.removed, round == 0 ? 1 : 3); // the one entered by hand, then the first import
        // The address is put together from the parts that are filled in and raised to capitals;
        // quotes are dropped and runs of blanks become one, so "Lunga" Veche turns into STR. LUNGA
        // VECHE. The income of 124.5 is 100 + 20.5 + 4, and the 5 members come from the case's own
        // NRMEMBRI, which is why the other two cases show 0.
        QCOMPARE(applications(f, QStringLiteral("L416 = 'X'")),
                 (QStringList{
                     QStringLiteral("A DOUA|STR.MARE BL.B1 SC.2 ET.3 AP.14|0|0|X||0||5|0|APROBAT|X|3|1|0|0"),
                     QStringLiteral("A TREIA|STR. LUNGA VECHE|0|0|X||0||5|0|APROBAT|X|3|1|0|0"),
                     QStringLiteral("IONESCU MARIA|STR.UNIRII NR.5|5|124.5|X|X|0||5|0|APROBAT|X|7|1|0|0")}));
        // The members come in the order of their code and not as they are stored, so VASILE with
        // code 0 is first. Code 0 gives adult, 1 beneficiar, 2 and 3 partener, 4 copil.
        QCOMPARE(membersOf(f, QStringLiteral("IONESCU MARIA")),
                 (QStringList{QStringLiteral("IONESCU VASILE:adult:10.5"),
                              QStringLiteral("IONESCU MARIA:beneficiar:11.5"),
                              QStringLiteral("IONESCU ION:partener:11.5"),
                              QStringLiteral("IONESCU DAN:partener:11.5"),
                              QStringLiteral("IONESCU ANA:copil:11.5")}));
        QCOMPARE(
            membersOf(f, QStringLiteral("A DOUA")),
            (QStringList{QStringLiteral("A DOUA:beneficiar:0"), QStringLiteral("A DOUA COPIL:copil:0")}));
        QCOMPARE(membersOf(f, QStringLiteral("A TREIA")),
                 QStringList{QStringLiteral("A TREIA:beneficiar:0")});
    }
    QCOMPARE(f.count(QStringLiteral("SUBSEMN = 'DOAR ASF'")), 1);
    QCOMPARE(f.count(QStringLiteral("SUBSEMN = 'ALTA LUNA'")), 1);
    QCOMPARE(f.count(QStringLiteral("SUBSEMN IN ('MANUAL L416', 'LEMNE ION', 'SUSPENDAT ION')")), 0);
    // Removing an application must take its members along: no row of Oameni may point to an
    // application that is gone.
    QCOMPARE(f.count(QStringLiteral("NRCRT NOT IN (SELECT NRCRT FROM Cereri)"), {}, QStringLiteral("Oameni")),
             0);
    // The inner query lists the member numbers used more than once, so a count of 0 shows that
    // both imports took fresh numbers from the counter.
    QCOMPARE(f.count(QStringLiteral("1"), {},
                     QStringLiteral("(SELECT NROM FROM Oameni GROUP BY NROM HAVING COUNT(*) > 1)")),
             0);
    QCOMPARE(
        f.scalar(QStringLiteral("SELECT DATACERE FROM Cereri WHERE SUBSEMN = 'IONESCU MARIA'")).toString(),
        QStringLiteral("2026-10-01"));
    // Each successful import writes one line to the list of actions, so two rounds give two.
    QCOMPARE(f.actions().count(QStringLiteral("Import date din L416.")), 2);
    // The folder into which the save was unpacked has to be gone when the import returns.
    QVERIFY(QDir(f.ctx.folders.scratchRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void ImportTest::importsTheLatestAsfInquiry() {
    ListFixture f;
    Register reg;
    const ImportResult r = import(f, ImportSource::Asf, asfSave(reg));
    QCOMPARE(r.outcome, ImportResult::Outcome::Imported);
    // POP ANA has 2 members and an income of 300 + 50 + 200 = 550, both taken from the members of
    // inquiry 102. RUS DAN carries the X of L416 from his own register besides the ASF mark.
    QCOMPARE(applications(f, QStringLiteral("ASF = 'X'")),
             (QStringList{QStringLiteral("POP ANA|STR.FLORILOR AP.2|2|550||X|3|X|5|0|APROBAT|X|1|1|0|0"),
                          QStringLiteral("RUS DAN||2|10|X|X|0||5|0|APROBAT|X|2|1|0|0")}));
    QCOMPARE(membersOf(f, QStringLiteral("POP ANA")),
             (QStringList{QStringLiteral("POP ANA:beneficiar:350"), QStringLiteral("POP MIHAI:copil:200")}));
    QCOMPARE(membersOf(f, QStringLiteral("RUS DAN")),
             (QStringList{QStringLiteral("RUS DAN:beneficiar:10"), QStringLiteral("RUS IOANA:partener:0")}));
    QCOMPARE(f.actions().last(), QStringLiteral("Import date din ASF."));

    // an ASF case marked L416 in its register goes with a later VMG import of the month
    Register vmg;
    // The one application removed is RUS DAN, the only one of the month with the L416 mark. POP
    // ANA stays because only her ASF mark is set.
    QCOMPARE(import(f, ImportSource::Vmg, vmgSave(vmg)).removed, 1);
    QCOMPARE(applications(f, QStringLiteral("ASF = 'X' AND L416 = ''")).size(), 1);
    // His members have to go with him, so the list is empty.
    QCOMPARE(membersOf(f, QStringLiteral("RUS DAN")), QStringList());
}

void ImportTest::refusalsChangeNothing_data() {
    // The enumerations travel as int, so they need no registration as types for the test table,
    // and the test turns them back.
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    // Each row pairs one kind of damage with the outcome and the exact text the clerk reads. The
    // text for an incomplete save names the register, so both registers are tried.
    const int vmg = int(ImportSource::Vmg), asf = int(ImportSource::Asf);
    QTest::newRow("cut save") << vmg << "cut" << int(ImportResult::Outcome::Damaged)
                              << "\rArhiva este defecta!";
    QTest::newRow("no members") << vmg << "no Oameni" << int(ImportResult::Outcome::Incomplete)
                                << "\rBaza de date L416 incompleta!";
    QTest::newRow("no inquiries") << asf << "no Anchete" << int(ImportResult::Outcome::Incomplete)
                                  << "\rBaza de date ASF incompleta!";
    QTest::newRow("no qualifying case") << asf << "inactive" << int(ImportResult::Outcome::NoCase)
                                        << "\rBaza de date nu contine nicio cerere activa cu ajutor!";
}

void ImportTest::refusalsChangeNothing() {
    QFETCH(int, source);
    QFETCH(QString, damage);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    ListFixture f;
    const qint64 byHand = f.add({.name = QStringLiteral("MANUAL")});
    // The application carries both marks, so an import from either register would remove it. If a
    // refusal came only after the old applications were cleared, the comparison of the tables
    // would show it.
    f.ctx.db->exec(QStringLiteral("UPDATE Cereri SET L416 = 'X', ASF = 'X' WHERE NRCRT = ?"), {byHand});
    Register reg;
    const ImportSource s = ImportSource(source);
    QString save =
        s == ImportSource::Vmg ? vmgSave(reg) : asfSave(reg, damage != QLatin1String("no Anchete"));
    // The save is cut after it was packed, so its tables are whole at the start and only the last
    // 3 bytes are missing.
    if (damage == QLatin1String("cut")) {
        QFile file(save);
        file.resize(file.size() - 3);
    }
    // The file is removed from the tables and a second save is packed from the rest. That save is
    // sound in itself and merely lacks a table, which must give Incomplete and not Damaged.
    if (damage == QLatin1String("no Oameni")) {
        QFile::remove(reg.dir.filePath(QStringLiteral("t/Oameni.dbf")));
        save = reg.pack(QStringLiteral("fara.416"));
    }
    if (damage == QLatin1String("inactive")) {
        {
            // The block closes the table before it is packed again, so that the changes are in the
            // file by then. Records are numbered from 1, hence the loop up to and including
            // recordCount().
            DbfTable t =
                DbfTable::open(reg.dir.filePath(QStringLiteral("t/Cereri.dbf")), DbfTable::Mode::ReadWrite);
            for (qint64 i = 1; i <= t.recordCount(); ++i)
                t.update(i, QVariantMap{{QStringLiteral("CALDURA"), QStringLiteral("L")}});
        }
        save = reg.pack(QStringLiteral("inactive.as2"));
    }
    // The state is taken after all preparation and right before the import, so a difference can
    // only come from the import itself.
    const QList<QByteArray> before = tables(f);
    const ImportResult r = import(f, s, save);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.message(s), message);
    QCOMPARE(tables(f), before);
    // A refused import has to clear its scratch folder as a successful one does.
    QVERIFY(QDir(f.ctx.folders.scratchRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// A member's income too large for VENIT: the import is refused before anything is written, and
// no counter number is taken (the data set's files stay as they were, to the byte).
void ImportTest::aValueThatDoesNotFitTakesNoNumber() {
    ListFixture f;
    f.add({.name = QStringLiteral("MANUAL")});
    Register reg;
    QDir().mkpath(reg.dir.filePath(QStringLiteral("t")));
    reg.table(
        QStringLiteral("Cereri.dbf"),
        {FieldDef::numeric("IDCERERE", 8), FieldDef::text("STARE", 12), FieldDef::text("CALDURA", 1),
         FieldDef::numeric("CERENR", 6), FieldDef::text("NUME", 40)},
        {row({{"IDCERERE", 1}, {"STARE", "APROBATA"}, {"CALDURA", "G"}, {"CERENR", 1}, {"NUME", "BOGAT"}})});
    // The source field is 16 wide and holds 123456789012 without trouble, so the value is valid in
    // the save and first fails to fit in the register's own VENIT.
    reg.table(QStringLiteral("Oameni.dbf"),
              {FieldDef::numeric("IDCERERE", 8), FieldDef::text("NUME", 40),
               FieldDef::numeric("CUANTUMV", 16, 2), FieldDef::numeric("RUDACOD", 2)},
              {row({{"IDCERERE", 1}, {"NUME", "BOGAT"}, {"CUANTUMV", 123456789012.0}, {"RUDACOD", 1}})});
    const QString save = reg.pack(QStringLiteral("bogat.416"));
    // The whole data folder is compared here and not just two tables, because a number taken from
    // a counter would change another file.
    const Tree before = tree(f.ctx.folders.data);
    // A value that does not fit is reported as an exception and not as an outcome. The scratch
    // folder must be cleared on this way out too, as the last check shows.
    QVERIFY_THROWS_EXCEPTION(dbf::Error, import(f, ImportSource::Vmg, save));
    QCOMPARE(tree(f.ctx.folders.data), before);
    QVERIFY(QDir(f.ctx.folders.scratchRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void ImportTest::killedImportLeavesBeforeOrAfter() {
    ListFixture f;
    // Every second application is marked, so 200 of the 400 are there to be removed and 200 must
    // survive whatever happens.
    for (int i = 0; i < 400; ++i) { // earlier imports to delete, so that the kill finds work to cut
        const qint64 n = f.add({.name = QStringLiteral("VECHI %1").arg(i), .cnp = QString::number(1000 + i)});
        if (i % 2 == 0) f.ctx.db->exec(QStringLiteral("UPDATE Cereri SET L416 = 'X' WHERE NRCRT = ?"), {n});
    }
    Register reg;
    const QString save = vmgSave(reg);
    const QList<QByteArray> before = tables(f);
    const QString data = f.ctx.folders.data;
    const QString copy = f.dir.filePath(QStringLiteral("before"));
    // The files are copied aside before the first import, so that every round can begin from the
    // same bytes.
    QDir().mkpath(copy);
    for (const QString& name : QDir(data).entryList(QDir::Files))
        QFile::copy(data + QLatin1Char('/') + name, copy + QLatin1Char('/') + name);

    QElapsedTimer clock;
    clock.start();
    // One import runs undisturbed to measure how long it takes on this machine, since a fixed
    // delay would miss the work on a faster or slower one.
    QCOMPARE(import(f, ImportSource::Vmg, save).outcome, ImportResult::Outcome::Imported);
    // The kill falls at a random moment from 0 up to a third beyond the measured time: with 30000
    // microseconds measured, anywhere from 0 to 39999. Some kills can so come before the work and
    // some after it. The lower limit of 2000 keeps the range from shrinking to almost nothing.
    const qint64 importUs = qMax<qint64>(2000, clock.nsecsElapsed() / 1000);
    // The fixed seed makes the generator give the same sequence in every run.
    QRandomGenerator g(5);
    int sawBefore = 0, sawAfter = 0;
    for (int round = 0; round < 12; ++round) {
        // The tables are let go before their files are replaced; otherwise the connection would go
        // on with the removed files instead of the fresh copies.
        f.ctx.db->detachAll();
        for (const QString& name : QDir(copy).entryList(QDir::Files)) {
            QFile::remove(data + QLatin1Char('/') + name);
            QFile::copy(copy + QLatin1Char('/') + name, data + QLatin1Char('/') + name);
        }
        f.ctx.db->attachFolder(data);
        // The child does the import and is killed with SIGKILL, which it can't catch, so no
        // destructor or cleanup code runs in it.
        const pid_t child = test::spawn([&] {
            // a program of its own: its own connection to the tables
            (void)f.ctx.db.release();
            // The inherited connection was released and not destroyed, so the child does not close
            // what belongs to the parent. It opens its own under another private folder and
            // attaches the same data folder.
            f.ctx.db = std::make_unique<sql::Database>(f.ctx.folders.privateDir + QStringLiteral("/child"));
            f.ctx.db->attachFolder(f.ctx.folders.data);
            return int(import(f, ImportSource::Vmg, save).outcome);
        });
        ::usleep(useconds_t(g.bounded(quint32(importUs + importUs / 3))));
        ::kill(child, SIGKILL);
        // The child must be gone for good before the tables are looked at, or it could still be
        // writing while the recovery runs.
        test::waitFor(child);
        // Recovery either undoes the cut import or finds it complete. Without it the tables could
        // show a half-finished change, which is not what a clerk would meet.
        f.ctx.dataStore().recoverInterruptedChange(); // what the next start does
        const QList<QByteArray> now = tables(f);
        // the counters may have moved: the rows are compared without their numbers
        const qint64 imported = f.count(QStringLiteral("SUBSEMN = 'IONESCU MARIA'"));
        const qint64 old = f.count(QStringLiteral("L416 = 'X' AND SUBSEMN LIKE 'VECHI%'"));
        // One imported case decides which of the two states to expect. Without it, all 200 old
        // applications must be there and both tables must have their old bytes.
        if (imported == 0) {
            QCOMPARE(old, 200);
            QCOMPARE(now, before);
            ++sawBefore;
        } else {
            // Otherwise the import has to be complete: no old marked application left, the 3
            // imported ones present, and 208 members, which are the 200 of the unmarked
            // applications and the 8 from the save.
            QCOMPARE(imported, 1);
            QCOMPARE(old, 0);
            QCOMPARE(f.count(QStringLiteral("L416 = 'X'")), 3);
            QCOMPARE(f.count(QStringLiteral("1"), {}, QStringLiteral("Oameni")), 200 + 8);
            ++sawAfter;
        }
    }
    // The two counts are printed and not compared, because where the kills fall depends on the
    // speed and load of the machine.
    qInfo("killed imports: %d left the tables as before, %d as after", sawBefore, sawAfter);
}

void ImportTest::fromTheWindowAndTheCommandLine() {
    ListFixture f;
    Register reg;
    const QString vmg = vmgSave(reg);
    TPerioadaF w(f.ctx);
    // Two imports are scripted in a row, the first from the good save and the second from one cut
    // in half, so the dialogs and messages alternate in this order.
    f.prompts.expectOpenFile(QStringLiteral("Alegeti o Salvare L416")).answer(vmg);
    f.prompts.expectMessage(QStringLiteral("Import din Legea 416"), kImportedText).kind(kind::Information);
    const QString cut = reg.save(QStringLiteral("cut.416"));
    QFile::copy(vmg, cut);
    QFile(cut).resize(QFileInfo(vmg).size() / 2);
    f.prompts.expectOpenFile(QStringLiteral("Alegeti o Salvare L416")).answer(cut);
    f.prompts.expectMessage(QStringLiteral("Preluare L416"), kDamagedSaveText).kind(kind::Error);
    // The actions are triggered from inside the window's event loop. trigger() returns only after
    // the import and its message are over, so the second import can't overlap the first, and
    // reject() then ends execute().
    QTimer::singleShot(0, &w, [&] {
        w.findChild<QAction*>(QStringLiteral("ImportVMG"))->trigger();
        w.findChild<QAction*>(QStringLiteral("ImportVMG"))->trigger();
        w.reject();
    });
    w.execute();
    f.prompts.verify();
    // The three applications of the first import are still there, so the damaged save that
    // followed did not clear them.
    QCOMPARE(f.count(QStringLiteral("L416 = 'X'")), 3);

    // The helper runs the real program as a separate process on the same program, data and machine
    // folders, so it works on the tables that the test's own connection uses. It returns the exit
    // code, the output and the error output.
    auto cli = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"),
                QStringList{QStringLiteral("--program"), f.dir.path(), QStringLiteral("--data"),
                            f.ctx.folders.data, QStringLiteral("--machine-dir"), f.ctx.folders.machine} +
                    args);
        // The limit of 60 seconds keeps a hanging program from blocking the test run.
        p.waitForFinished(60000);
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                          QString::fromUtf8(p.readAllStandardError())};
    };
    Register asf;
    auto [code, out, err] = cli({QStringLiteral("import"), QStringLiteral("asf"), asfSave(asf)});
    QVERIFY2(code == 0, qPrintable(err));
    // The two applications are POP ANA and RUS DAN, and the four members are the two of inquiry
    // 102 and the two of inquiry 110.
    QVERIFY2(out.contains(QStringLiteral("imported 2 applications with 4 members")), qPrintable(out));
    std::tie(code, out, err) = cli({QStringLiteral("import"), QStringLiteral("vmg"), cut});
    // An import that is refused ends with 1 and the same words as in the window, here on the error
    // output. An unknown name of a register ends with 2, so a script can tell a wrong call from a
    // bad save.
    QCOMPARE(code, 1);
    QVERIFY2(err.contains(QStringLiteral("Arhiva este defecta!")), qPrintable(err));
    QCOMPARE(std::get<0>(cli({QStringLiteral("import"), QStringLiteral("xyz"), cut})), 2);
}

QTEST_MAIN(ImportTest)
#include "ImportTest.moc"
