// SQL over the dBase tables: values as SQL sees them, the module's own filtering, ordering and
// index against SQLite's answers on native copies of the same rows, writes, and other programs.

#include "../dbf/DbfTestUtil.h"
#include "support/ChildProcess.h"

#include "store/dbf/DbfTable.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace fx;
using dbf::DbfTable;
using dbf::FieldDef;
using fx::test::spawn;
using fx::test::waitFor;
using sql::Database;

namespace {

// Rows take these by i % 9. Position 2 is a null string, "Ana Popa" stands at 1 and 8 so that
// sorting meets ties, "ana popa" differs from it only in case, and "12" is a text that a number
// may be compared with.
const QStringList kNames = {
    QStringLiteral("Ştefan Ţăranu"),     QStringLiteral("Ana Popa"), QString(),
    QStringLiteral("Îonel Ăştefănoaie"), QStringLiteral("ana popa"), QStringLiteral("12"),
    QStringLiteral("Ţurcanu Ion"),       QStringLiteral("Zamfir"),   QStringLiteral("Ana Popa")};
// An application's member m gets role m % 4. With at most four members, no role repeats within one
// application.
const QStringList kRoles = {QStringLiteral("beneficiar"), QStringLiteral("partener"), QStringLiteral("copil"),
                            QStringLiteral("adult")};

// Cereri-like and Oameni-like tables with blanks, duplicates, Romanian letters, deleted rows and
// a few values written the way other programs write them.
void makeTables(const QString& folder) {
    // Fields are addressed by position later on: 1 is LUNACRT, 2 is SUBSEMN and 4 is VENIT.
    // Reordering them here breaks the patches below and the byte offsets worked out in the write
    // cases.
    DbfTable c = DbfTable::create(
        folder + QStringLiteral("/Cereri.dbf"),
        {FieldDef::numeric(QStringLiteral("NRCRT"), 12), FieldDef::numeric(QStringLiteral("LUNACRT"), 10),
         FieldDef::text(QStringLiteral("SUBSEMN"), 32), FieldDef::text(QStringLiteral("CNP"), 13),
         FieldDef::numeric(QStringLiteral("VENIT"), 10, 2), FieldDef::text(QStringLiteral("L416"), 1),
         FieldDef::date(QStringLiteral("DATACERE")), FieldDef::logical(QStringLiteral("ACTIV"))});
    DbfTable o = DbfTable::create(
        folder + QStringLiteral("/Oameni.dbf"),
        {FieldDef::numeric(QStringLiteral("NROM"), 10), FieldDef::numeric(QStringLiteral("NRCRT"), 12),
         FieldDef::text(QStringLiteral("TITULAR"), 32), FieldDef::numeric(QStringLiteral("VENIT"), 10, 2),
         FieldDef::text(QStringLiteral("CALITATE"), 12)});
    QList<QVariantList> cereri, oameni;
    // Runs over all applications, so a member's NROM equals its record number in Oameni.
    int nrom = 0;
    // Everything follows from i, so expected values can be worked out by hand. Record i has NRCRT
    // i and month 24321 + i % 3. Record 1, for example, is in 24322, named "Ana Popa", with income
    // 1.25 and date 2026-02-02.
    for (int i = 1; i <= 300; ++i) {
        const QVariant venit =
            i % 5 == 0 ? QVariant() : QVariant(i % 3 == 0 ? double(i % 40) : (i % 40) + 0.25);
        // The month runs 1 to 12 and the day 1 to 27, so each combination is a valid date.
        const QVariant date = i % 6 == 0 ? QVariant() : QVariant(QDate(2026, 1 + i % 12, 1 + i % 27));
        // Blank for multiples of 4, otherwise true for even i. Record 10 is true, record 11 false
        // and record 12 blank, so all three states of a logical column occur.
        const QVariant activ = i % 4 == 0 ? QVariant() : QVariant(i % 2 == 0);
        cereri.append({i, 24321 + i % 3, kNames[i % kNames.size()],
                       i % 7 ? QStringLiteral("1790917411179") : QString(), venit,
                       i % 2 ? QStringLiteral("X") : QString(), date, activ});
        // Gives 0 to 4 members by i % 5. Every fifth application has none, which the left join and
        // the correlated count rely on, and the 300 applications make 600 members in all.
        for (int m = 0; m < i % 5; ++m)
            oameni.append({++nrom, i, kNames[(i + m) % kNames.size()],
                           m % 2 ? QVariant(100.5 * m) : QVariant(), kRoles[m % kRoles.size()]});
    }
    c.appendRows(cereri);
    o.appendRows(oameni);
    // Marks 42 of the 300 records, the source of the 300 - 42 in the cases below. They are the
    // same records that got a blank CNP above. The records stay in the file, so the others keep
    // their numbers.
    for (int i = 7; i <= 300; i += 7)
        c.markDeleted(i);
    for (int i = 5; i <= nrom; i += 11)
        o.markDeleted(i);
    // Closed before the bytes are read back, because the patches below work on a copy of the whole
    // file and write all of it again.
    c.close();
    // values as other writers leave them: "24322.0" in a whole-number column, a decimal comma
    const QString path = folder + QStringLiteral("/Cereri.dbf");
    // Taken before the table is opened again. That second opening only supplies the header length,
    // record length and field offsets for the patches.
    QByteArray b = test::fileBytes(path);
    DbfTable t = DbfTable::open(path);
    // Overwrites raw bytes of one field. rec counts from 1 and field from 0, and the replacement
    // is as long as what it replaces, so nothing after it shifts. The texts passed in must
    // therefore fill the field exactly: 10 bytes for LUNACRT and VENIT, 32 for SUBSEMN.
    auto patch = [&](int rec, int field, const QByteArray& raw) {
        b.replace(t.headerLength() + (rec - 1) * t.recordLength() + t.field(field).offset, raw.size(), raw);
    };
    // Record 10 is in month 24322 already, so only the way the number is written changes, not its
    // value.
    patch(10, 1, "   24322.0");
    // Turns the 11.25 of record 11 into 1.25, so a search for 1.25 has to find it beside record 1.
    patch(11, 4, "     1,25 ");
    // Padded with zero bytes instead of blanks. This also puts a "Zamfir" into month 24321, which
    // by the i % 9 rule would have none.
    patch(12, 2, QByteArray("Zamfir").leftJustified(32, '\0'));
    t.close();
    test::writeBytes(path, b);
}

// The same rows as native tables of the connection, copied through a plain scan.
void makeNativeCopies(Database& db) {
    // Works in two steps because the rowids must match. CREATE TABLE AS with WHERE 0 makes an
    // empty table with the columns and their affinities, and the INSERT then sets rowid
    // explicitly. Copying the rows in the first step would number them 1, 2, 3 without the gaps
    // that deleted records leave.
    for (const char* t : {"Cereri", "Oameni"}) {
        const QString name = QString::fromLatin1(t);
        db.exec(QStringLiteral("CREATE TABLE main.n%1 AS SELECT * FROM %1 WHERE 0").arg(name));
        // SELECT rowid, * supplies one value more than the table has columns, so the column list
        // has to be spelled out after rowid. The LIMIT 0 query gets the names without reading rows
        // into the result.
        db.exec(QStringLiteral("INSERT INTO main.n%1 (rowid, %2) SELECT rowid, * FROM %1")
                    .arg(name, db.query(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(name))
                                   .columns.join(QLatin1Char(','))));
    }
}

// Turns a test statement into the one over the native copies. The @rowid marker has to be replaced
// here or in virt() before a statement runs, since SQLite would take it for a named parameter. The
// replacement is case sensitive and goes by plain text, so it also changes these words inside
// literals.
QString native(QString sql) {
    return sql.replace(QLatin1String("@rowid"), QLatin1String("rowid"))
        .replace(QLatin1String("Cereri"), QLatin1String("nCereri"))
        .replace(QLatin1String("Oameni"), QLatin1String("nOameni"));
}

// The counterpart of native() for the dBase tables: only the marker is replaced and the table
// names stay.
QString virt(QString sql) {
    return sql.replace(QLatin1String("@rowid"), QLatin1String("rowid"));
}

// The same condition with every compared column inside a CAST to its own type: the comparison
// keeps its meaning (a CAST has the affinity of its type) but is no longer handed to the module.
QString withoutPushDown(const QString& where) {
    // Finds a known column followed by = or the word IN. Ranges and LIKE are left as they are. A
    // column added to the test conditions has to be added here too, and to the type choice below
    // if it is not a whole number.
    static const QRegularExpression column(QStringLiteral(
        "(@rowid|\\b(?:NRCRT|LUNACRT|ACTIV)|\\b(?:SUBSEMN|CNP|L416|DATACERE)|\\bVENIT)\\s*(=|IN\\b)"));
    QString out;
    qsizetype last = 0;
    // Only the part before ORDER BY is rewritten. Since it is a prefix of the condition, positions
    // of matches in it are also positions in the whole text.
    const qsizetype end =
        where.contains(QLatin1String("ORDER BY")) ? where.indexOf(QLatin1String("ORDER BY")) : where.size();
    auto it = column.globalMatch(where.left(end));
    while (it.hasNext()) {
        const auto m = it.next();
        const QString name = m.captured(1);
        // The type has to be the column's own, or the CAST would change how the other operand is
        // converted. LUNACRT = '24322' is true under INTEGER affinity, for instance, and would
        // compare differently without it. Names that fall through, @rowid among them, are INTEGER.
        const char* type = name == QLatin1String("VENIT")                                     ? "REAL"
                           : QStringList{"SUBSEMN", "CNP", "L416", "DATACERE"}.contains(name) ? "TEXT"
                                                                                              : "INTEGER";
        // Copies the text between the previous match and this one, then the wrapped column.
        // "LUNACRT = ? AND L416 = ?" becomes "CAST(LUNACRT AS INTEGER) = ? AND CAST(L416 AS TEXT)
        // = ?".
        out += where.mid(last, m.capturedStart() - last) +
               QStringLiteral("CAST(%1 AS %2) %3").arg(name, QLatin1String(type), m.captured(2));
        last = m.capturedEnd();
    }
    // The rest after the last match, with any ORDER BY. Without a match this is the whole
    // condition unchanged.
    return out + where.mid(last);
}

// A copy of the tables in a folder of its own, Cereri attached.
struct FreshCereri {
    // Declared before the connection so that it is destroyed after it: the tables are released
    // first and the folder removed then.
    QTemporaryDir dir;
    QString path;
    Database db;
    FreshCereri() {
        makeTables(dir.path());
        path = dir.filePath(QStringLiteral("Cereri.dbf"));
        db.attach(QStringLiteral("Cereri"), path);
    }
};

// The first column of the rows of a query with one parameter, as numbers.
QList<qint64> firstColumn(Database& db, const QString& sql, const QVariant& param) {
    // Keeps the order of the rows, so a statement whose result is compared with a list needs an
    // ORDER BY.
    QList<qint64> out;
    for (const QVariantList& r : db.query(sql, {param}).rows)
        out << r[0].toLongLong();
    return out;
}

// One text per row, its cells joined by "|". Doubles get an "R:" in front, so that the real 3
// ("R:3") and the integer 3 ("3") do not compare as equal.
QStringList rendered(const sql::Result& r) {
    QStringList out;
    for (const QVariantList& row : r.rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.typeId() == QMetaType::Double ? QStringLiteral("R:") : QString()) + test::render(v);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// The cases that only read share dir_ and shared_. The native copies in shared_ are made once, so
// a case that writes has to work in a folder of its own, or the expected answers would no longer
// belong to the same rows.
class SqlTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // A pointer, because the connection is attached only after initTestCase has written the
    // tables. It is declared after dir_ and so released before the folder is removed.
    std::unique_ptr<Database> shared_; // keeps its indexes between the cases

private Q_SLOTS:
    // The module's own order of texts (ORDER BY through an index) is SQLite's BINARY order of their
    // UTF-8, also for texts alike in their first bytes and apart only after them, in letters of
    // one byte in Windows-1250 and of two in UTF-8, and for texts shorter than that.
    void ordersTextsAlikeInTheirFirstBytesAsSqlite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("T.dbf"));
        DbfTable t = DbfTable::create(
            path, {FieldDef::numeric(QStringLiteral("LUNA"), 6), FieldDef::text(QStringLiteral("NUME"), 32)});
        // "POPESCU ION" stands at both ends of the list, so equal texts occur far apart and their
        // order has to come from the rowid.
        const QStringList names{"POPESCU ION",
                                "POPESCU ŞTEFAN",
                                "POPESCU ȘTEFAN",
                                "POPESCU STEFAN",
                                "POPESCU ĂNA",
                                "POPESCU ANA",
                                "POPESCU",
                                "POPESC",
                                "POPESCUL",
                                "POPESCU ION B",
                                "POPESCU ION A",
                                "POPESCU ÎON",
                                "POPESCU ZOE",
                                "POPESCU ŢICU",
                                "ŢOPESCU ION",
                                "POP",
                                "",
                                "POPESCU ION"};
        QList<QVariantList> rows;
        // Every row gets LUNA 1. The condition LUNA = 1 then selects the whole table, which lets
        // the plain copy be queried without a condition.
        for (const QString& n : names)
            rows.append({1, n});
        t.appendRows(rows);
        sql::Database db;
        db.attach(QStringLiteral("T"), path);
        // Copied through the module itself, so both sides hold the same decoded texts and only
        // their order can differ. The record number is kept as r to break ties the same way.
        db.exec(QStringLiteral("CREATE TABLE main.plain AS SELECT rowid AS r, NUME FROM T"));
        QCOMPARE(
            db.query(QStringLiteral("SELECT NUME, rowid FROM T WHERE LUNA = 1 ORDER BY NUME, rowid")).rows,
            db.query(QStringLiteral("SELECT NUME, r FROM main.plain ORDER BY NUME, r")).rows);
        // No tie-break is needed here: only NUME is selected, so rows that tie are identical in
        // the result.
        QCOMPARE(db.query(QStringLiteral("SELECT NUME FROM T WHERE LUNA = 1 ORDER BY NUME DESC")).rows,
                 db.query(QStringLiteral("SELECT NUME FROM main.plain ORDER BY NUME DESC")).rows);
    }

    // Qt Test runs this before the first case. The tables have to exist before attachFolder looks
    // for them, and be attached before they can be copied.
    void initTestCase() {
        makeTables(dir_.path());
        shared_ = std::make_unique<Database>();
        QCOMPARE(shared_->attachFolder(dir_.path()), (QStringList{"Cereri", "Oameni"}));
        makeNativeCopies(*shared_);
    }

    void columnsShowAsSqlValues() {
        Database& db = *shared_;
        // The chosen records cover a plain row (1), a whole-number income (3), a blank income (5),
        // a deleted row (7) and the three patched ones (10, 11, 12). A blank number, date or
        // logical has to come out as NULL, and a blank text as an empty text.
        const auto r =
            db.query(QStringLiteral("SELECT rowid, typeof(NRCRT), typeof(VENIT), typeof(DATACERE), "
                                    "typeof(ACTIV), SUBSEMN, VENIT, DATACERE, ACTIV, L416 "
                                    "FROM Cereri WHERE rowid IN (1, 3, 5, 7, 10, 11, 12) ORDER BY rowid"));
        QCOMPARE(r.columns.first(), QStringLiteral("rowid"));
        QCOMPARE(rendered(r), (QStringList{
                                  "1|integer|real|text|integer|Ana Popa|R:1.25|2026-02-02|0|X",
                                  "3|integer|real|text|integer|Îonel Ăştefănoaie|R:3|2026-04-04|0|X",
                                  "5|integer|null|text|integer|12|NULL|2026-06-06|0|X",
                                  // 7 is deleted: invisible
                                  "10|integer|null|text|integer|Ana Popa|NULL|2026-11-11|1|",
                                  "11|integer|real|text|integer||R:1.25|2026-12-12|0|X",
                                  "12|integer|real|null|null|Zamfir|R:12|NULL|NULL|",
                              }));
        // Stored as "24322.0", yet the column is a whole number and has to give the integer.
        QCOMPARE(db.scalar(QStringLiteral("SELECT LUNACRT FROM Cereri WHERE rowid = 10")),
                 QVariant(qlonglong(24322)));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")), QVariant(qlonglong(300 - 42)));
        // quote() writes NULL without quotes, so '' proves that the blank name of record 2 is an
        // empty text and not NULL.
        QCOMPARE(db.scalar(QStringLiteral("SELECT quote(SUBSEMN) FROM Cereri WHERE rowid = 2")),
                 QVariant(QStringLiteral("''")));
    }

    void moduleFiltersAndOrdersAsSqliteDoes_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QVariantList>("params");
        // Takes the condition as UTF-8 text with @rowid for the rowid. The parameters are bound in
        // order to the question marks, so their count has to match.
        auto row = [](const char* name, const char* where, QVariantList params) {
            QTest::newRow(name) << QString::fromUtf8(where) << params;
        };
        row("integer", "LUNACRT = ?", {24322});
        // SQLite compares integers and reals by value, so 24322.0 must find the same rows as
        // 24322.
        row("integer as real", "LUNACRT = ?", {24322.0});
        // The column's integer affinity converts a text that is a number before comparing. This
        // row and the next two give the same month as digits, between blanks and with a zero
        // fraction, and each has to find what 24322 finds.
        row("integer as text", "LUNACRT = ?", {QStringLiteral("24322")});
        row("integer as text with blanks", "LUNACRT = ?", {QStringLiteral(" 24322 ")});
        row("integer as text with a fraction", "LUNACRT = ?", {QStringLiteral("24322.0")});
        // Only a text that is a number as a whole is converted. This one stays text, which never
        // equals an integer, so reading just its leading digits would return rows wrongly.
        row("text that is no number", "LUNACRT = ?", {QStringLiteral("24322 luna")});
        row("decimal as text", "VENIT = ?", {QStringLiteral("1.25")});
        row("logical as text digit", "ACTIV = ?", {QStringLiteral("1")});
        // The affinity applies to each member of the list: '24321' matches as a number and 'x'
        // matches nothing.
        row("in list as text", "LUNACRT IN (?, ?) ORDER BY SUBSEMN, @rowid",
            {QStringLiteral("24321"), QStringLiteral("x")});
        row("month and a list of codes", "LUNACRT = ? AND CNP IN (?, ?)",
            {24322, QStringLiteral("1790917411179"), QStringLiteral("0")});
        // Months go by i % 3 and names by i % 9, so month 24321 regularly holds only the names at
        // 0, 3 and 6. Of this list just "Ţurcanu Ion" can match, and "Zamfir" through patched
        // record 12. Picking rows by the names alone would return other months too.
        row("list of names and a month", "SUBSEMN IN (?, ?, ?, ?, ?, ?) AND LUNACRT = ?",
            {QStringLiteral("Ana Popa"), QStringLiteral("Zamfir"), QStringLiteral("12"),
             QStringLiteral("Ţurcanu Ion"), QStringLiteral("Nimeni"), QStringLiteral("ana popa"), 24321});
        // Must match nothing. Rounding or truncating the value to look it up among whole numbers
        // would return a month.
        row("fraction", "LUNACRT = ?", {24322.5});
        // A comparison with NULL is never true, so no row comes back, not even one with a blank
        // value.
        row("null", "LUNACRT = ?", {QVariant()});
        row("in list", "LUNACRT IN (?, ?)", {24321, 24323});
        row("text with cedilla", "SUBSEMN = ?", {QStringLiteral("Ştefan Ţăranu")});
        // The comma-below letters are other code points than the cedilla ones of Windows-1250. The
        // native copy's answer decides what the search has to give.
        row("text with comma below", "SUBSEMN = ?", {QStringLiteral("Ștefan Țăranu")});
        // Texts in a dBase field are padded with blanks, but SQL sees them without. The blank in
        // the searched text therefore counts, and "Ana Popa" must not match.
        row("text with a trailing blank", "SUBSEMN = ?", {QStringLiteral("Ana Popa ")});
        row("blank text", "SUBSEMN = ?", {QString()});
        // The equality carries a collation of its own: "Ana Popa" and "ana popa" both match.
        // Answering it from an index by exact text would miss them.
        row("text ignoring case", "SUBSEMN = ? COLLATE NOCASE", {QStringLiteral("ANA POPA")});
        // A text column turns the number into the text '12' before comparing, so the rows named
        // "12" match.
        row("number against text", "SUBSEMN = ?", {12});
        row("long number against text", "CNP = ?", {1790917411179LL});
        // Windows-1250 has no Cyrillic letters, so no record can hold this text. The search has to
        // come back empty rather than fail while encoding it.
        row("text outside the code page", "SUBSEMN = ?", {QStringLiteral("Ана")});
        // Has to find record 11 as well, whose field holds the value with a decimal comma.
        row("decimal", "VENIT = ?", {1.25});
        row("decimal as whole", "VENIT = ?", {3});
        row("date", "DATACERE = ?", {QStringLiteral("2026-02-02")});
        row("date as QDate", "DATACERE = ?", {QDate(2026, 4, 4)});
        // dBase stores dates in this form, but SQL sees 2026-02-02. The text is compared as SQL
        // sees it, so nothing matches.
        row("date in another form", "DATACERE = ?", {QStringLiteral("20260202")});
        row("logical", "ACTIV = ?", {1});
        // The letter is how dBase may store true, but SQL sees 0 and 1. 'T' is not a number and
        // matches nothing.
        row("logical as text", "ACTIV = ?", {QStringLiteral("T")});
        row("two columns", "LUNACRT = ? AND L416 = ?", {24323, QStringLiteral("X")});
        // The two conditions contradict each other, so the result is empty. Using one of them and
        // dropping the other would return a whole month.
        row("same column twice", "LUNACRT = ? AND LUNACRT = ?", {24323, 24322});
        row("order by text desc", "LUNACRT = ? ORDER BY SUBSEMN DESC, @rowid", {24322});
        // SQLite sorts NULL before every value in ascending order. Blank incomes, those of records
        // divisible by 5, come first.
        row("order with nulls", "LUNACRT = ? ORDER BY VENIT, SUBSEMN DESC, @rowid", {24321});
        row("order by date desc", "LUNACRT = ? ORDER BY DATACERE DESC, @rowid DESC", {24323});
        row("order by logical", "L416 = ? ORDER BY ACTIV, NRCRT", {QStringLiteral("X")});
        // The rowid makes the order complete. Without it, rows with the same name could fall on
        // either side of the limit and the comparison would not be repeatable.
        row("order, limit", "LUNACRT = ? ORDER BY SUBSEMN, @rowid LIMIT 5 OFFSET 2", {24321});
        row("rowid", "@rowid = ?", {5});
        row("rowid as text", "@rowid = ?", {QStringLiteral("5")});
        // Record 14 is a multiple of 7 and so marked deleted. It is still in the file, and reading
        // it by number must not bring it back.
        row("rowid of a deleted row", "@rowid = ?", {14});
        row("rowid beyond the end", "@rowid = ?", {99999});
        row("ranges are SQLite's", "VENIT > ? AND LUNACRT = ?", {20, 24322});
        row("like", "LUNACRT = ? AND SUBSEMN LIKE ? ORDER BY SUBSEMN, @rowid",
            {24322, QStringLiteral("ana%")});
    }
    // Runs each condition over the native copies for the expected rows, then over the dBase tables
    // in several ways: as asked, with the comparisons kept from the module, on a fresh connection
    // and on the shared one. Each must give the same rows in the same order.
    void moduleFiltersAndOrdersAsSqliteDoes() {
        QFETCH(QString, where);
        QFETCH(QVariantList, params);
        const QString sql = QStringLiteral("SELECT @rowid, * FROM Cereri WHERE ") + where;
        // Conditions without an order get one by rowid, because SQL promises no order without it
        // and the rows are compared one by one.
        const QString ordered =
            where.contains(QLatin1String("ORDER BY")) ? sql : sql + QStringLiteral(" ORDER BY @rowid");
        const QStringList expected = rendered(shared_->query(native(ordered), params));
        if (where.contains(QLatin1String("ORDER BY"))) {
            // without an ORDER BY of its own SQLite takes the module's order: check it is the asked one
            QCOMPARE(rendered(shared_->query(virt(sql), params)), expected);
        }
        // the module filtering nothing itself, SQLite doing all of it
        const QString scan = QStringLiteral("SELECT @rowid, * FROM Cereri WHERE ") + withoutPushDown(where);
        // The last column of the plan's last row is its description. For a virtual table SQLite
        // puts the index number and string chosen by the module into it.
        const QString plan = shared_->query(QStringLiteral("EXPLAIN QUERY PLAN ") + virt(scan), params)
                                 .rows.last()
                                 .last()
                                 .toString();
        // Makes sure the CASTs did their work. If the module still took a comparison, the run
        // below would check the module against itself.
        QVERIFY2(!plan.contains(QLatin1String(":e")) && !plan.contains(QLatin1String("INDEX 1:")),
                 qPrintable(plan));
        QCOMPARE(rendered(shared_->query(virt(where.contains(QLatin1String("ORDER BY"))
                                                  ? scan
                                                  : scan + QStringLiteral(" ORDER BY @rowid")),
                                         params)),
                 expected);
        // a fresh connection builds its indexes; the shared one has them from earlier cases
        Database fresh;
        fresh.attachFolder(dir_.path());
        // Asked twice on purpose: the second run can use what the first one built, and both have
        // to agree.
        QCOMPARE(rendered(fresh.query(virt(ordered), params)), expected);
        QCOMPARE(rendered(fresh.query(virt(ordered), params)), expected);
        QCOMPARE(rendered(shared_->query(virt(ordered), params)), expected);
    }

    void joinsAndAggregatesOverTwoTables_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("members of one month") << "SELECT c.NRCRT, c.SUBSEMN, o.TITULAR, o.CALITATE FROM "
                                                 "Cereri c JOIN Oameni o ON o.NRCRT = c.NRCRT "
                                                 "WHERE c.LUNACRT = ? ORDER BY c.SUBSEMN, o.NROM"
                                              << QVariantList{24322};
        // The groups mix rows of two tables, and MAX over SUBSEMN compares texts. The deleted
        // records of either table must count nowhere.
        QTest::newRow("group by month")
            << "SELECT c.LUNACRT, COUNT(*), ROUND(SUM(o.VENIT), 2), MAX(o.VENIT), MAX(c.SUBSEMN) FROM Cereri "
               "c "
               "JOIN Oameni o ON o.NRCRT = c.NRCRT GROUP BY c.LUNACRT ORDER BY c.LUNACRT"
            << QVariantList{};
        QTest::newRow("distinct roles of one month")
            << "SELECT DISTINCT o.CALITATE FROM Oameni o JOIN Cereri c ON c.NRCRT = o.NRCRT WHERE c.LUNACRT "
               "= ? ORDER BY 1"
            << QVariantList{24321};
        QTest::newRow("max") << "SELECT MAX(NRCRT), MAX(DATACERE), MIN(VENIT) FROM Cereri" << QVariantList{};
        // Applications without live members have to show 0. Many counts are equal, so name and
        // number complete the order.
        QTest::newRow("correlated count")
            << "SELECT c.SUBSEMN, (SELECT COUNT(*) FROM Oameni o WHERE o.NRCRT = c.NRCRT) AS n FROM Cereri c "
               "WHERE c.LUNACRT = ? ORDER BY n DESC, c.SUBSEMN, c.NRCRT"
            << QVariantList{24323};
        // The test on the role belongs to the join. An application without a live 'copil' stays,
        // with NULL for NROM; filtering by the role after the join would drop it. A third member
        // has this role, so only applications with i % 5 of 3 or 4 can have one.
        QTest::newRow("left join with a constant") << "SELECT c.NRCRT, o.NROM FROM Cereri c LEFT JOIN Oameni "
                                                      "o ON o.NRCRT = c.NRCRT AND o.CALITATE = 'copil' "
                                                      "ORDER BY c.NRCRT, o.NROM"
                                                   << QVariantList{};
        QTest::newRow("in a subquery") << "SELECT COUNT(*), ROUND(SUM(VENIT), 2) FROM Oameni WHERE NRCRT IN "
                                          "(SELECT NRCRT FROM Cereri WHERE LUNACRT = ?)"
                                       << QVariantList{24322};
        QTest::newRow("group by text with having")
            << "SELECT o.TITULAR, COUNT(DISTINCT c.LUNACRT) FROM Oameni o JOIN Cereri c ON c.NRCRT = o.NRCRT "
               "GROUP BY o.TITULAR HAVING COUNT(*) > 3 ORDER BY 2 DESC, 1"
            << QVariantList{};
    }
    void joinsAndAggregatesOverTwoTables() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        const QStringList expected = rendered(shared_->query(native(sql), params));
        // Two empty results would agree as well, so the expected one must have rows.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(rendered(shared_->query(sql, params)), expected);
        Database fresh;
        fresh.attachFolder(dir_.path());
        QCOMPARE(rendered(fresh.query(sql, params)), expected);
    }

    void writesGoThroughTheEngine() {
        QTemporaryDir dir;
        makeTables(dir.path());
        const QString path = dir.filePath(QStringLiteral("Cereri.dbf"));
        Database db;
        db.attach(QStringLiteral("Cereri"), path);

        // INSERT: the rowid is the new record's number
        db.exec(QStringLiteral(
                    "INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, VENIT, DATACERE) VALUES (?, ?, ?, ?, ?)"),
                {301, 24324, QStringLiteral("Nouă Şerban"), 10.5, QDate(2026, 12, 20)});
        // 300 records are in the file, the deleted ones included, so the new one is number 301.
        QCOMPARE(db.scalar(QStringLiteral("SELECT last_insert_rowid()")), QVariant(qlonglong(301)));
        // Read through a separate opening of the file, which shows the row is in the file itself
        // and not only in the connection.
        QCOMPARE(DbfTable::open(path).value(301, u"SUBSEMN").toString(), QStringLiteral("Nouă Şerban"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT DATACERE FROM Cereri WHERE LUNACRT = ?"), {24324}),
                 QVariant(QStringLiteral("2026-12-20")));

        // UPDATE writes only what it sets: record 11 keeps its "1,25" byte for byte
        DbfTable probe = DbfTable::open(path);
        // Start of VENIT in record 11: the header, the ten records before it, then the field's
        // offset.
        const qint64 at = probe.headerLength() + 10 * probe.recordLength() + probe.field(4).offset;
        probe.close();
        QCOMPARE(db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = ? WHERE rowid = ?"),
                         {QStringLiteral("Alt Nume"), 11}),
                 1);
        QCOMPARE(test::fileBytes(path).mid(at, 10), QByteArray("     1,25 "));
        QCOMPARE(db.scalar(QStringLiteral("SELECT SUBSEMN || '/' || VENIT FROM Cereri WHERE rowid = 11")),
                 QVariant(QStringLiteral("Alt Nume/1.25")));

        // many rows in one statement, and a copy of a month into the same table
        const qint64 month =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = 24322")).toLongLong();
        // exec() returns the number of rows changed, which has to be the month's count. It sets
        // L416 to 'X' on every row of the month, which the check after the copy depends on.
        QCOMPARE(db.exec(QStringLiteral("UPDATE Cereri SET L416 = 'X' WHERE LUNACRT = ?"), {24322}), month);
        // Reads and appends to the same table. The new rows go to month 24325, so they are told
        // apart from their sources and the count shows that each was copied once.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) "
                                        "SELECT NRCRT + 1000, 24325, SUBSEMN FROM Cereri WHERE LUNACRT = ?"),
                         {24322}),
                 month);
        // The sources all have 'X' in L416 by now. The copies do not name that column, so it has
        // to be blank in them.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = 24325 AND L416 = ''")),
                 QVariant(month));

        // DELETE marks the record; the others keep their numbers
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT = ?"), {301}), 1);
        QVERIFY(DbfTable::open(path).isDeleted(301));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE rowid = 301")),
                 QVariant(qlonglong(0)));
        // Record 302 is the first copy, made from record 1, the lowest record of month 24322. Its
        // unchanged number shows that the deletion moved nothing.
        QCOMPARE(db.scalar(QStringLiteral("SELECT NRCRT FROM Cereri WHERE rowid = 302")),
                 QVariant(qlonglong(1000 + 1)));

        // refusals fail the statement with the engine's reason, and write nothing of that row
        const QByteArray before = test::fileBytes(path);
        // True only if the statement throws and the message contains the reason. Another reason is
        // printed, so that a failing check shows what was said instead.
        auto refused = [&](const char* sql, const QVariantList& params, const char* why) {
            try {
                db.exec(QString::fromUtf8(sql), params);
            } catch (const sql::Error& e) {
                if (!e.message().contains(QLatin1String(why))) qWarning() << e.message();
                return e.message().contains(QLatin1String(why));
            }
            return false;
        };
        QVERIFY(refused("UPDATE Cereri SET VENIT = ? WHERE rowid = 1", {QStringLiteral("mult")}, "VENIT"));
        // With its two decimals the value needs 12 characters, and the column has 10.
        QVERIFY(refused("UPDATE Cereri SET VENIT = ? WHERE rowid = 1", {123456789.0}, "does not fit"));
        // One character more than the 32 of the column.
        QVERIFY(refused("UPDATE Cereri SET SUBSEMN = ? WHERE rowid = 1", {QString(33, QLatin1Char('a'))},
                        "does not fit"));
        QVERIFY(
            refused("UPDATE Cereri SET DATACERE = ? WHERE rowid = 1", {QStringLiteral("ieri")}, "DATACERE"));
        QVERIFY(refused("UPDATE Cereri SET CNP = ? WHERE rowid = 1", {QByteArray("\x01\x02")}, "BLOB"));
        // A rowid is the position of a record in the file, so a statement can neither choose it
        // nor, as in the next line, change it.
        QVERIFY(refused("INSERT INTO Cereri (rowid, NRCRT) VALUES (5, 1)", {}, "record number"));
        QVERIFY(refused("UPDATE Cereri SET rowid = 9 WHERE rowid = 1", {}, "record number"));
        // Windows-1250 has no "ã". The text has to be refused rather than stored with another
        // letter in its place.
        QVERIFY(refused("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1, ?)", {QStringLiteral("São Paulo")},
                        "Windows-1250"));
        // The whole file is compared, the change counter in its header included, so the refusals
        // have to come before anything is written.
        QCOMPARE(test::fileBytes(path), before);
    }

    void otherProgramsChangesAreSeenByTheNextStatement() {
        QTemporaryDir dir;
        makeTables(dir.path());
        const QString path = dir.filePath(QStringLiteral("Cereri.dbf"));
        QThread::msleep(150); // the file's last change lies behind us: the index will be trusted
        Database db;
        db.attach(QStringLiteral("Cereri"), path);
        const QString month = QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = ?");
        const qint64 before = db.scalar(month, {24322}).toLongLong();
        QCOMPARE(db.scalar(month, {24322}).toLongLong(), before); // from the index now

        // another program appends one row of the month and moves record 3 into it
        const pid_t pid = spawn([&] {
            DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
            // The row gives only the first three of the eight columns. Record 3 was in month
            // 24321, so with the update the month gains two rows.
            t.append({500, 24322, QStringLiteral("Din alt program")});
            t.update(3, {{QStringLiteral("LUNACRT"), 24322}});
            return 0;
        });
        QCOMPARE(waitFor(pid), 0);
        QCOMPARE(db.scalar(month, {24322}).toLongLong(), before + 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT SUBSEMN FROM Cereri WHERE NRCRT = ?"), {500}),
                 QVariant(QStringLiteral("Din alt program")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong(), 300 - 42 + 1);

        // an in-place change by another program, the size of the file unchanged
        QThread::msleep(150);
        // Brings the other month's answer up to date before the second change, so that the change
        // meets an index already in use.
        QCOMPARE(db.scalar(month, {24321}).toLongLong(), db.scalar(month, {24321}).toLongLong());
        const qint64 before21 = db.scalar(month, {24321}).toLongLong();
        const pid_t second = spawn([&] {
            DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
            // Record 2 moves here from month 24323. No record is added, so the file's size says
            // nothing about the change.
            t.update(2, {{QStringLiteral("LUNACRT"), 24321}});
            return 0;
        });
        QCOMPARE(waitFor(second), 0);
        QCOMPARE(db.scalar(month, {24321}).toLongLong(), before21 + 1);
    }

    void otherProgramsAppendsAreSeenAtOnce() {
        FreshCereri fresh;
        Database& db = fresh.db;
        const QString& path = fresh.path;
        const QString month = QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? ORDER BY rowid");
        const QString name = QStringLiteral("SELECT rowid FROM Cereri WHERE SUBSEMN = ? ORDER BY rowid");
        const auto rowids = [&](const QString& sql, const QVariant& v) { return firstColumn(db, sql, v); };
        const QList<qint64> before = rowids(month, 24322);
        const QList<qint64> named = rowids(name, QStringLiteral("Zamfir"));

        // another program appends, then changes a record in place right away (no pause between:
        // the file's time may not move, its header's change count does)
        const auto other = [&](auto f) {
            // Runs f on the table in a process of its own and waits for it to end, so the change
            // is complete, and made outside this connection, before the next query.
            QCOMPARE(waitFor(spawn([&] {
                         DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
                         f(t);
                         return 0;
                     })),
                     0);
        };
        other([](DbfTable& t) { t.append({501, 24322, QStringLiteral("Zamfir")}); });
        // The appended record is number 301, and the indexes of both month and name have to gain
        // it.
        QCOMPARE(rowids(month, 24322), (before + QList<qint64>{301}));
        QCOMPARE(rowids(name, QStringLiteral("Zamfir")), (named + QList<qint64>{301}));
        // One append and two changes in place together: 302 joins the month, 301 leaves it and 2
        // enters it. Reading just the records added at the end would find the first and miss the
        // others.
        other([](DbfTable& t) {
            t.append({502, 24322, QStringLiteral("Ion")});
            t.update(301, {{QStringLiteral("LUNACRT"), 24321}});
            t.update(2, {{QStringLiteral("LUNACRT"), 24322}});
        });
        // Starts from before and not from the last result, since 301 has left the month again.
        // Record 2 belongs among the first, hence the sort.
        QList<qint64> moved = before + QList<qint64>{2, 302};
        std::sort(moved.begin(), moved.end());
        QCOMPARE(rowids(month, 24322), moved);
        // Record 301 changed only its month, so the index by name still has to list it, and 302 is
        // still called "Ion".
        QCOMPARE(rowids(name, QStringLiteral("Zamfir")), (named + QList<qint64>{301}));
        other([](DbfTable& t) { t.update(302, {{QStringLiteral("SUBSEMN"), QStringLiteral("Zamfir")}}); });
        QCOMPARE(rowids(name, QStringLiteral("Zamfir")), (named + QList<qint64>{301, 302}));
        // our own write in between keeps the indexes, another program's append after it is added
        db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) VALUES (503, 24322, 'Zamfir')"));
        // Our own insert took number 303, so this one is 304, and both have to be found through
        // both indexes.
        other([](DbfTable& t) { t.append({504, 24322, QStringLiteral("Zamfir")}); });
        QCOMPARE(rowids(month, 24322), (moved + QList<qint64>{303, 304}));
        QCOMPARE(rowids(name, QStringLiteral("Zamfir")), (named + QList<qint64>{301, 302, 303, 304}));
    }

    // Rows another program appended inside a change it did not finish are cut away again when the
    // change is undone; rows appended later in their places are read, not taken for known ones.
    void rowsOfAnUnfinishedChangeSeenAndCutAway() {
        FreshCereri fresh;
        Database& db = fresh.db;
        const QString& path = fresh.path;
        const QString month = QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? ORDER BY rowid");
        const auto rowids = [&](int m) { return firstColumn(db, month, m); };
        // Besides showing that the month is empty, this query runs before the other process
        // appends, so the connection already knows the table with its 300 records.
        const QList<qint64> before = rowids(24399);
        QVERIFY(before.isEmpty());
        // One pipe for each direction. The child reports that its rows are written, then waits to
        // be told to die, so the query between the two surely runs while the change is unfinished.
        int toParent[2], toChild[2];
        QVERIFY(::pipe(toParent) == 0 && ::pipe(toChild) == 0);
        const pid_t child = spawn([&] {
            dbf::Transaction tx(fresh.dir.path(), QStringLiteral("copy of a month"));
            tx.table(path).appendRows({{401, 24398}, {402, 24398}, {403, 24398}});
            char c = 'a';
            // If either pipe fails the child returns 2, which the check of its end below does not
            // accept. SIGKILL then ends it with no destructor run, so its transaction is neither
            // committed nor undone by the child itself.
            if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) return 2;
            ::raise(SIGKILL);
            return 0;
        });
        char c = 0;
        QCOMPARE(::read(toParent[0], &c, 1), ssize_t(1));
        QCOMPARE(rowids(24398), (QList<qint64>{301, 302, 303})); // seen while the change is under way
        QCOMPARE(::write(toChild[1], &c, 1), ssize_t(1));
        // waitFor reports a death by signal as 1000 plus the signal's number.
        QCOMPARE(waitFor(child), 1000 + SIGKILL);
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            ::close(fd);
        // Undoes what the killed process left behind, cutting records 301 to 303 off the file.
        QVERIFY(dbf::Transaction::recover(fresh.dir.path()).undone);
        // another program appends more rows than were cut away
        DbfTable other = DbfTable::open(path, DbfTable::Mode::ReadWrite);
        // Four rows where three were cut away. Going by the count alone, 303 known and 304 now, a
        // connection would read only the last and keep the first three under month 24398.
        other.appendRows({{501, 24399}, {502, 24399}, {503, 24399}, {504, 24399}});
        QCOMPARE(rowids(24398), QList<qint64>{});
        QCOMPARE(rowids(24399), (QList<qint64>{301, 302, 303, 304}));
    }

    // Indexes kept up to date across this connection's writes answer as a plain scan does.
    void indexesKeptAcrossOwnWritesAnswerAsAScan() {
        QTemporaryDir dir;
        makeTables(dir.path());
        Database db;
        db.attachFolder(dir.path());
        // A fixed seed, so the same steps run each time and a failure can be repeated.
        QRandomGenerator random(20261221);
        const auto pick = [&](const QList<QVariant>& from) { return from[random.bounded(int(from.size()))]; };
        // No row has month 24324 at first. It fills up only through the inserts and updates below.
        const QList<QVariant> months{24321, 24322, 24323, 24324};
        QList<QVariant> names;
        for (const QString& n : kNames)
            names << n;
        const QList<QVariant> codes{QStringLiteral("1790917411179"), QStringLiteral("2800101400011"),
                                    QString()};
        const QStringList queries{"LUNACRT = ?",   "SUBSEMN = ?",
                                  "CNP = ?",       "LUNACRT = ? AND SUBSEMN = ?",
                                  "CNP IN (?, ?)", "LUNACRT IN (?, ?) AND CNP = ?",
                                  "NRCRT = ?",     "LUNACRT = ? ORDER BY SUBSEMN DESC, @rowid"};
        // Makes values for the question marks in their order: the condition is split at AND, each
        // part gets a value fitting its column, and an IN part gets a second one. An ORDER BY at
        // the end stays with the last part and adds none.
        const auto paramsFor = [&](const QString& where) {
            QVariantList p;
            for (const QString& part : where.split(QStringLiteral(" AND "))) {
                const QVariant sample = part.startsWith(QLatin1String("LUNACRT"))   ? pick(months)
                                        : part.startsWith(QLatin1String("SUBSEMN")) ? pick(names)
                                        : part.startsWith(QLatin1String("CNP"))
                                            ? pick(codes)
                                            : QVariant(random.bounded(1, 320));
                p << sample;
                if (part.contains(QLatin1String("IN (")))
                    p << (part.startsWith(QLatin1String("CNP")) ? pick(codes) : pick(months));
            }
            return p;
        };
        // every column, and a few (which the module may answer from a copy of them kept in memory)
        const QStringList selects{QStringLiteral("SELECT @rowid, NRCRT, SUBSEMN FROM Cereri WHERE "),
                                  QStringLiteral("SELECT @rowid, * FROM Cereri WHERE ")};
        // Asks each question twice on the same connection with the same values, once with the
        // comparisons kept from the module and once as written. The two can differ only if an
        // index no longer matches the file.
        const auto check = [&](int step) {
            for (const QString& select : selects)
                for (const QString& where : queries) {
                    const QVariantList params = paramsFor(where);
                    const QString order = where.contains(QLatin1String("ORDER"))
                                              ? QString()
                                              : QStringLiteral(" ORDER BY @rowid");
                    const QStringList expected =
                        rendered(db.query(virt(select + withoutPushDown(where) + order), params));
                    QVERIFY2(rendered(db.query(virt(select + where + order), params)) == expected,
                             qPrintable(QStringLiteral("step %1: %2%3").arg(step).arg(select, where)));
                }
        };
        // Inserted rows are numbered from 1001, above the 1 to 319 drawn for NRCRT = ?, so they
        // never share a number with the original rows.
        qint64 nrcrt = 1000;
        for (int step = 0; step < 300; ++step) {
            // Runs to 329, past the 300 records at the start, and may also hit a deleted record. A
            // statement that changes no row is one of the cases meant.
            const QVariant rowid = random.bounded(1, 330);
            switch (random.bounded(7)) {
            case 0:
                db.exec(
                    QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP) VALUES (?, ?, ?, ?), "
                                   "(?, ?, ?, ?)"),
                    {++nrcrt, pick(months), pick(names), pick(codes), ++nrcrt, pick(months), pick(names),
                     pick(codes)});
                break;
            case 1:
                db.exec(QStringLiteral("UPDATE Cereri SET LUNACRT = ? WHERE rowid = ?"),
                        {pick(months), rowid});
                break;
            case 2:
                db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = ?, CNP = ? WHERE rowid = ?"),
                        {pick(names), pick(codes), rowid});
                break;
            case 3:
                // Changes the very column it searches by, so rows leave the set being read while
                // the statement runs.
                db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = ? WHERE LUNACRT = ? AND SUBSEMN = ?"),
                        {pick(names), pick(months), pick(names)});
                break;
            case 4:
                db.exec(QStringLiteral("DELETE FROM Cereri WHERE rowid = ?"), {rowid});
                break;
            case 5:
                // The remainder of NRCRT is an expression and not a plain comparison of a column,
                // so only some of the rows found by month and code are deleted.
                db.exec(QStringLiteral("DELETE FROM Cereri WHERE LUNACRT = ? AND CNP = ? AND NRCRT % 3 = 0"),
                        {pick(months), pick(codes)});
                break;
            // One step in seven. The highest live record is always selected and given 40
            // characters for a column of 32, so the UPDATE always fails, possibly after rows of
            // the month were written. Indexes have to follow the undoing as well as the writing.
            default:
                // statements that fail halfway: what they wrote before is undone
                QVERIFY_THROWS_EXCEPTION(
                    sql::Error,
                    db.exec(QStringLiteral("UPDATE Cereri SET LUNACRT = ?1, SUBSEMN = CASE WHEN rowid "
                                           "= (SELECT MAX(rowid) FROM Cereri) THEN ?2 ELSE SUBSEMN "
                                           "END WHERE LUNACRT = ?3 OR rowid = (SELECT MAX(rowid) FROM "
                                           "Cereri)"),
                            {pick(months), QString(40, QLatin1Char('x')), pick(months)}));
                // The first row is valid and the second too long, so a record already appended has
                // to be taken off again.
                QVERIFY_THROWS_EXCEPTION(
                    sql::Error,
                    db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) VALUES (?, ?, "
                                           "?), (0, 0, ?)"),
                            {++nrcrt, pick(months), pick(names), QString(40, QLatin1Char('x'))}));
            }
            // Checked every tenth step only, which also lets several changes pile up between two
            // readings of the indexes.
            if (step % 10 == 0) check(step);
        }
        check(300);
        // and a connection that builds its indexes afresh agrees
        const QString all = QStringLiteral("SELECT rowid, * FROM Cereri WHERE LUNACRT = ? ORDER BY rowid");
        Database fresh;
        fresh.attachFolder(dir.path());
        for (const QVariant& m : months)
            QCOMPARE(rendered(fresh.query(all, {m})), rendered(db.query(all, {m})));
    }

    void failedStatementsLeaveNothingOfTheirs_data() {
        QTest::addColumn<QStringList>("statements"); // run in order; the last fails
        // One character more than SUBSEMN holds.
        const QString tooLong = QString(33, QLatin1Char('a'));
        QTest::newRow("insert of three rows, the third too long") << QStringList{
            "INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (1, 'a'), (2, 'b'), (3, '" + tooLong + "')"};
        // Ordered by rowid, so the rows of all live records below 200 are appended before the
        // statement fails.
        QTest::newRow("insert from a select") << QStringList{
            "INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) SELECT NRCRT, 24399, CASE WHEN rowid = 200 "
            "THEN '" +
            tooLong + "' ELSE SUBSEMN END FROM Cereri ORDER BY rowid"};
        // Record 250 is live and in month 24322, so the failure is certain to be reached.
        QTest::newRow("update of a month, one value too long")
            << QStringList{"UPDATE Cereri SET L416 = 'Y', SUBSEMN = CASE WHEN rowid = 250 THEN '" + tooLong +
                           "' ELSE 'Alt' END WHERE LUNACRT = 24322"};
        // This list ends in ROLLBACK, so each of its statements has to succeed. What must leave no
        // trace is the transaction as a whole: marked records, changed fields and two appended
        // rows.
        QTest::newRow("delete, then a refused insert, in a transaction rolled back")
            << QStringList{"BEGIN", "DELETE FROM Cereri WHERE LUNACRT = 24321",
                           "UPDATE Cereri SET VENIT = 1 WHERE LUNACRT = 24322",
                           "INSERT INTO Cereri (NRCRT) VALUES (9), (10)", "ROLLBACK"};
    }
    void failedStatementsLeaveNothingOfTheirs() {
        QFETCH(QStringList, statements);
        QTemporaryDir dir;
        makeTables(dir.path());
        const QString path = dir.filePath(QStringLiteral("Cereri.dbf"));
        // Blanks the change counter in bytes 12 and 13 of the header. It may move on even when a
        // write is undone, so it is left out of the comparison. The length is given because the
        // text consists of zero bytes.
        const auto withoutCount = [](QByteArray b) { return b.replace(12, 2, "\0\0", 2); };
        const QByteArray before = withoutCount(test::fileBytes(path));
        Database db;
        db.attach(QStringLiteral("Cereri"), path);
        const QString month = QStringLiteral("SELECT rowid, * FROM Cereri WHERE LUNACRT = ? ORDER BY rowid");
        const QStringList rows = rendered(db.query(month, {24322})); // the index is built before
        for (int i = 0; i < statements.size(); ++i) {
            // Statements before the last, and a closing ROLLBACK, have to succeed. Any other last
            // statement has to throw.
            if (i + 1 < statements.size() || statements[i] == QLatin1String("ROLLBACK")) {
                db.exec(statements[i]);
                continue;
            }
            QVERIFY_THROWS_EXCEPTION(sql::Error, db.exec(statements[i]));
        }
        // Compares the length too, so appended records must be cut off and not merely marked
        // deleted.
        QCOMPARE(withoutCount(test::fileBytes(path)), before);
        // Asked through the index built before the failure, which has to be right again along with
        // the file.
        QCOMPARE(rendered(db.query(month, {24322})), rows);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong(), 300 - 42);
    }

    void aFailedStatementUndoesOnlyItself() {
        FreshCereri fresh;
        Database& db = fresh.db;
        const QString& path = fresh.path;
        // The second row decides the outcome: with a text that is too long, the statement fails
        // after its first row was accepted.
        const QString insert = QStringLiteral("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (?, 'x'), (?, ?)");
        const QString tooLong(40, QLatin1Char('q'));
        const QString marked = QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE L416 = 'Z'");
        // inside another statement's rows: each statement is undone alone
        int failed = 0;
        // The outer statement is still being read while the inner ones write. Undoing a failed
        // insert must neither take back the update before it nor disturb the rows still to come.
        db.forEach(QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = 24323 ORDER BY rowid LIMIT 4"),
                   {}, [&](const sql::Row& row) {
                       const qint64 r = row.value(0).toLongLong();
                       db.exec(QStringLiteral("UPDATE Cereri SET L416 = 'Z' WHERE rowid = ?"), {r});
                       try {
                           db.exec(insert, {r, r, tooLong});
                       } catch (const sql::Error&) {
                           ++failed;
                       }
                       return true;
                   });
        QCOMPARE(failed, 4);
        QCOMPARE(db.scalar(marked).toLongLong(), 4);
        // inside a transaction: the failed statement goes, the earlier ones stay for the COMMIT
        db.exec(QStringLiteral("BEGIN"));
        // These rows are in another month than the four marked above, so the count by month
        // further down sees only the work of this transaction.
        db.exec(QStringLiteral("UPDATE Cereri SET L416 = 'Z' WHERE LUNACRT = 24321"));
        db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (900, 'kept')"));
        QVERIFY_THROWS_EXCEPTION(sql::Error, db.exec(insert, {901, 902, tooLong}));
        // Touches a month of its own. Its value is too long for any row, so it fails at the first
        // one it reaches.
        QVERIFY_THROWS_EXCEPTION(sql::Error, db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = ? WHERE "
                                                                    "LUNACRT = 24322"),
                                                     {tooLong}));
        db.exec(QStringLiteral("COMMIT"));
        const qint64 month =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT = 24321")).toLongLong();
        // Every row of the month keeps its mark: the two failures inside the transaction did not
        // cost it the earlier update.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE L416 = 'Z' AND LUNACRT = 24321"))
                     .toLongLong(),
                 month);
        QVERIFY(month > 0);
        // Still number 301, because the rows of the four failed inserts before it were cut off
        // again and used up no numbers.
        QCOMPARE(db.scalar(QStringLiteral("SELECT rowid FROM Cereri WHERE NRCRT = 900")).toLongLong(), 301);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE SUBSEMN = ?"), {tooLong})
                     .toLongLong(),
                 0);
        // The count includes the deleted records: the 300 at the start and the one that was kept.
        QCOMPARE(DbfTable::open(path).recordCount(), 301);
    }

    void databaseCallsAndTheirErrors() {
        QTemporaryDir dir;
        makeTables(dir.path());
        // through another name: where a file is found by any letter case, a rename that changes only
        // the case may be taken for a rename onto itself
        QVERIFY(
            QFile::rename(dir.filePath(QStringLiteral("Oameni.dbf")), dir.filePath(QStringLiteral("o.tmp"))));
        QVERIFY(
            QFile::rename(dir.filePath(QStringLiteral("o.tmp")), dir.filePath(QStringLiteral("OAMENI.DBF"))));
        // A file with a table's ending that is not a table. It has to be reported without keeping
        // the others from being attached.
        test::writeBytes(dir.filePath(QStringLiteral("Stricat.dbf")),
                         "garbage, not a table at all, nothing like one");
        Database db(dir.path());
        QStringList failures;
        // The names come from the files with their letter case, hence OAMENI. A file that fails is
        // missing from the list and appears in failures.
        QCOMPARE(db.attachFolder(dir.path(), &failures), (QStringList{"Cereri", "OAMENI"}));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(dir.filePath(QStringLiteral("Stricat.dbf"))) &&
                     failures[0].contains(QLatin1String("not a dBase table")),
                 qPrintable(failures[0]));
        // The unary plus makes the right-hand column an expression, so SQLite filters by itself
        // there and checks the module's answer on the left. Both spellings have to find the table
        // attached as OAMENI.
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM oameni WHERE CALITATE = ?"),
                      {QStringLiteral("copil")})
                .toLongLong(),
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE +CALITATE = 'copil'")).toLongLong());

        // Without a single row the names of the columns still have to be known.
        const auto none =
            db.query(QStringLiteral("SELECT NRCRT, SUBSEMN FROM Cereri WHERE LUNACRT = ?"), {1});
        QCOMPARE(none.columns, (QStringList{"NRCRT", "SUBSEMN"}));
        QVERIFY(none.rows.isEmpty());
        int seen = 0;
        QVariant first;
        // Returning false ends the reading, so exactly one row is seen. The column is also found
        // by its name in lower case.
        db.forEach(QStringLiteral("SELECT NRCRT FROM Cereri ORDER BY NRCRT"), {}, [&](const sql::Row& row) {
            ++seen;
            first = row.value(u"nrcrt");
            return false;
        });
        QCOMPARE(seen, 1);
        QCOMPARE(first, QVariant(qlonglong(1)));
        // a query inside another's rows
        int inner = 0;
        db.forEach(QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT = ? LIMIT 3"), {24322},
                   [&](const sql::Row& row) {
                       inner += int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT = ?"),
                                              {row.value(0)})
                                        .toLongLong());
                       // The same text as the statement being read, with another month. The inner
                       // run must not move or end the outer one.
                       db.scalar(QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT = ? LIMIT 3"),
                                 {24321});
                       return true;
                   });
        QVERIFY(inner > 0);

        auto fails = [&](const QString& sql, const QVariantList& params, const char* why) {
            try {
                db.query(sql, params);
            } catch (const sql::Error& e) {
                return e.message().contains(QLatin1String(why));
            }
            return false;
        };
        // Too few values are refused. SQLite itself would treat the one left out as NULL and
        // quietly find nothing.
        QVERIFY(fails(QStringLiteral("SELECT * FROM Cereri WHERE NRCRT = ?"), {}, "takes 1 values, 0 given"));
        // More than one statement in a text is refused as a whole, so the second part never runs.
        QVERIFY(fails(QStringLiteral("SELECT 1; DROP TABLE Cereri"), {}, "one SQL statement"));
        QVERIFY(fails(QStringLiteral("SELEC 1"), {}, "syntax error"));
        QVERIFY(fails(QStringLiteral("SELECT * FROM Nimic"), {}, "no such table"));
        try {
            db.attach(QStringLiteral("Lipsa"), dir.filePath(QStringLiteral("Lipsa.dbf")));
            QFAIL("attached a missing file");
        } catch (const sql::Error& e) {
            QVERIFY2(e.message().contains(dir.filePath(QStringLiteral("Lipsa.dbf"))),
                     qPrintable(e.message()));
        }

        // the attachment holds the file open: exclusive use only after detaching
        const QString cereri = dir.filePath(QStringLiteral("Cereri.dbf"));
        QVERIFY_THROWS_EXCEPTION(dbf::Error, DbfTable::packFile(cereri));
        // Given in lower case: attachments too are found by any letter case.
        db.detach(QStringLiteral("cereri"));
        QVERIFY(!db.isAttached(QStringLiteral("Cereri")));
        // packFile returns how many records it removed, here the 42 marked ones.
        QCOMPARE(DbfTable::packFile(cereri), qint64(42));
        DbfTable::widenColumn(cereri, QStringLiteral("SUBSEMN"), 40);
        db.attach(QStringLiteral("Cereri"), cereri);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toLongLong(), 300 - 42);
        // Equal to the count, so the records were renumbered without gaps and a rowid from before
        // the pack no longer names the same row.
        QCOMPARE(db.scalar(QStringLiteral("SELECT MAX(rowid) FROM Cereri")).toLongLong(), 300 - 42);
    }

    // The values read in place (forEachView) and held compactly (table) are those of forEach,
    // and their conversions those of QVariant, over the dBase tables and over literals of every
    // type (a malformed UTF-8 text, a number in a text, a blob).
    void viewsAndTablesGiveTheValuesOfForEach_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("dBase columns")
            << "SELECT NRCRT, LUNACRT, SUBSEMN, CNP, VENIT, L416, DATACERE, ACTIV FROM Cereri ORDER BY NRCRT";
        // The malformed text has a byte that cannot occur in UTF-8. ' 12abc' separates two ways of
        // reading a number: SQLite would take the leading 12, while QVariant gives 0 for a text
        // that is not a number as a whole.
        QTest::newRow("literals")
            << "SELECT NULL, -7, 2.5, 1e300, 'ĂȘ ț', CAST(x'41ff42' AS TEXT), ' 12abc', '3.75', x'00ff', ''";
    }
    void viewsAndTablesGiveTheValuesOfForEach() {
        QFETCH(QString, sql);
        QTemporaryDir dir;
        makeTables(dir.path());
        Database db(dir.path());
        db.attachFolder(dir.path());
        QList<QVariantList> rows;
        // values() gives the rows as variants that can be kept after the callback, the yardstick
        // for the two other ways of reading.
        db.forEach(sql, {}, [&](const sql::Row& row) {
            rows.append(row.values());
            return true;
        });
        QVERIFY(!rows.isEmpty());
        // Compares the value and each conversion separately, since two values can be equal as
        // variants and still convert differently.
        auto same = [](const sql::ValueView& v, const QVariant& expected) {
            return v.toVariant() == expected && v.isNull() == expected.isNull() &&
                   v.toString() == expected.toString() && v.toDouble() == expected.toDouble() &&
                   v.toLongLong() == expected.toLongLong();
        };
        qsizetype at = 0;
        QStringList differing;
        // Differences are collected and checked afterwards, because QVERIFY returns without a
        // value and cannot stand in a callback that returns bool.
        db.forEachView(sql, {}, [&](const sql::RowView& row) {
            for (int c = 0; c < row.count(); ++c)
                if (!same(row.at(c), rows[at][c])) differing << QStringLiteral("%1, %2").arg(at).arg(c);
            ++at;
            return true;
        });
        QCOMPARE(differing, QStringList());
        // Without this a view that stopped early would pass, having shown no difference in the
        // rows it gave.
        QCOMPARE(at, rows.size());
        const sql::Table table = db.table(sql);
        QCOMPARE(table.size(), rows.size());
        for (qsizetype r = 0; r < table.size(); ++r)
            for (int c = 0; c < table.columns(); ++c)
                QVERIFY2(same(table.at(r, c), rows[r][c]),
                         qPrintable(QStringLiteral("%1, %2").arg(r).arg(c)));
    }

    // What the clerk reads when a table fails under a statement: the dBase engine's reason in
    // Romanian, naming the file, with the engine's own words on the details line; a failure that
    // is not a table's gets the general text.
    void tableFailuresReachTheClerkInHerWords_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("clerk");   // the start of the text, %1 the file
        QTest::addColumn<QString>("details"); // a part of the details line
        QTest::newRow("damaged file attached") << "attach damaged"
                                               << "Fisierul %1 este deteriorat sau nu este un tabel de date."
                                               << "version byte 0xa0";
        QTest::newRow("missing file attached") << "attach missing"
                                               << "Fisierul %1 nu poate fi deschis sau scris."
                                               << "cannot open";
        // The file is good when attached and damaged later, so the failure comes from a query and
        // not from attach().
        QTest::newRow("damaged after attaching")
            << "query damaged"
            << "Fisierul %1 este deteriorat sau nu este un tabel de date."
            << "layout";
        QTest::newRow("not the table's fault") << "syntax"
                                               << "Tabelele de date nu au putut fi citite sau scrise."
                                               << "syntax error";
    }
    void tableFailuresReachTheClerkInHerWords() {
        QFETCH(QString, what);
        QFETCH(QString, clerk);
        QFETCH(QString, details);
        QTemporaryDir dir;
        makeTables(dir.path());
        const QString cereri = dir.filePath(QStringLiteral("Cereri.dbf"));
        Database db(dir.path());
        QString text;
        // Each branch has to throw before QFAIL is reached. Only sql::Error is caught, so a
        // failure of the dBase engine has to arrive wrapped in it.
        try {
            if (what == QLatin1String("attach damaged")) {
                QByteArray bytes = test::fileBytes(cereri);
                bytes[0] = char(0xA0);
                test::writeBytes(cereri, bytes);
                db.attach(QStringLiteral("Cereri"), cereri);
            } else if (what == QLatin1String("attach missing")) {
                QFile::remove(cereri);
                db.attach(QStringLiteral("Cereri"), cereri);
            } else if (what == QLatin1String("query damaged")) {
                db.attach(QStringLiteral("Cereri"), cereri);
                QFile f(cereri);
                QVERIFY(f.open(QIODevice::ReadWrite));
                // Overwrites just the first byte through a handle of its own, while the connection
                // keeps the table attached.
                f.write("\xA0", 1);
                f.close();
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE SUBSEMN <> ''"));
            } else {
                db.scalar(QStringLiteral("SELEC 1"));
            }
            QFAIL("no failure");
        } catch (const sql::Error& e) {
            text = errorText(e);
        }
        // The general text has no place for a file name, and arg() on a text without %1 would
        // print a warning.
        const QString expected =
            clerk.contains(QLatin1String("%1")) ? clerk.arg(QDir::toNativeSeparators(cereri)) : clerk;
        QVERIFY2(text.startsWith(expected), qPrintable(text));
        // The details come after the clerk's text, set off by two carriage returns. A position
        // above 0 means there is something in front of them.
        const qsizetype at = text.indexOf(QStringLiteral("\r\rDetalii: "));
        QVERIFY2(at > 0 && text.mid(at).contains(details, Qt::CaseInsensitive), qPrintable(text));
    }
};

// Runs the cases under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SqlTest)
#include "SqlTest.moc"
