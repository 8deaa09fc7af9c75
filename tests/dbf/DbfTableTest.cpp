// The dBase engine in one process: reading the files other programs write, the lenient value
// reader and the strict writer, what other readers make of our files, and the table operations.

#include "DbfTestUtil.h"
#include "support/OutsideProgram.h"

#include "base/Cp1250.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/FieldCodec.h"
#include "store/dbf/RecordScanner.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <charconv>
#include <cstring>

using namespace fx;
using namespace fx::dbf;
using fx::test::render;
using fx::test::renderRow;

namespace {

// The macro has to expand to a string literal, because it is joined with the adjacent "/dbf/"
// literal before QStringLiteral sees it. The name is appended as it stands, so it must match a
// file in that folder.
QString fixture(const QString& name) {
    return QStringLiteral(FORNIXA_FIXTURES "/dbf/") + name;
}

// Gives the columns in table order as "name type width decimals", separated by semicolons, so one
// string comparison covers names, types, sizes and order. A numeric column of width 10 with 2
// decimals reads as "VENIT N 10 2".
QString layout(const DbfTable& t) {
    QStringList parts;
    for (const FieldDef& f : t.fields())
        parts << QStringLiteral("%1 %2 %3 %4")
                     .arg(f.name)
                     .arg(QLatin1Char(f.type))
                     .arg(f.width)
                     .arg(f.decimals);
    return parts.join(QLatin1Char(';'));
}

// Covers whole and decimal N, C, D, L and F columns. With the deletion byte in front, a record
// takes 1 + 12 + 32 + 10 + 8 + 1 + 8 = 72 bytes. Tests below rely on this order and on these
// widths, for instance when they take VENIT as field 2.
FieldList sampleFields() {
    return {FieldDef::numeric(QStringLiteral("NRCRT"), 12),    FieldDef::text(QStringLiteral("SUBSEMN"), 32),
            FieldDef::numeric(QStringLiteral("VENIT"), 10, 2), FieldDef::date(QStringLiteral("DATACERE")),
            FieldDef::logical(QStringLiteral("ACTIV")),        FieldDef{QStringLiteral("COTA"), 'F', 8, 3}};
}

// Row 2 has comma-below letters (stored as the cedilla ones); row 3 is mostly blank.
QList<QVariantList> sampleRows() {
    // Values follow the column order of sampleFields, and an invalid QVariant stands for a blank
    // column. The longest name has 22 characters, and it belongs to row 2, which several tests
    // mark deleted; the narrowing cases depend on both facts.
    return {
        {1, QStringLiteral("Ştefan Ţăranu-Şerban"), 1234.5, QDate(2026, 12, 1), true, 0.125},
        {2, QStringLiteral("Ioana Anuța Șerbănescu"), -17.25, QVariant(), false, QVariant()},
        {3, QString(), QVariant(), QDate(2026, 2, 28), QVariant(), -1.5},
    };
}

// Writes three live records and returns only the path. The table object ends with this function,
// so callers can patch the raw bytes or open the file in any mode. The caller must keep the
// temporary folder alive for as long as it uses the path.
QString makeSample(const QTemporaryDir& dir, const QString& name = QStringLiteral("Cereri.dbf")) {
    const QString path = dir.filePath(name);
    DbfTable t = DbfTable::create(path, sampleFields());
    t.appendRows(sampleRows());
    return path;
}

// Stores the lowest byte first, the byte order of numbers in a dBase header. The tests use it at
// offset 4, where the header keeps its record count.
void setU32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

} // namespace

// Qt calls each slot ending in _data once to build its rows, then runs the slot of the same name
// once per row. Tests that write do so in a temporary folder of their own, so they depend neither
// on each other nor on the order in which they run; the fixture files are only read.
class DbfTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The header figures can be checked by hand. For the first table, 32 bytes, eight descriptors
    // of 32, the end mark and the 263-byte backlink make 552. A deletion byte and widths of 20,
    // 10, 4, 8, 1, 8, 8 and 8 make a record of 68.
    void readsTablesOfOtherWriters_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header"); // version, language, header length, record length, records
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("visual foxpro, 263-byte backlink")
            << "vfp.dbf"
            << "48 200 552 68 2"
            << "NUME C 20 0;SUMA N 10 2;NR I 4 0;DATA D 8 0;ACTIV L 1 0;BANI Y 8 0;CAND T 8 0;VAL B 8 0"
            << QStringList{"Ştefan Ţăranu|12.5|7|2026-12-01|T|10.25|2026-12-01T08:30:15|2.5",
                           "Ana|NULL|-3|NULL|F|0|NULL|-1"};
        // Three columns with the backlink would need 392 header bytes and 20 record bytes. The
        // file has 424 and 21, which is one more descriptor and one more byte per record. That
        // extra column must not appear in the column list or in the rows.
        QTest::newRow("visual foxpro, nullable columns")
            << "vfpnull.dbf"
            << "48 200 424 21 3"
            << "NUME C 10 0;SUMA N 6 1;COD C 3 0" << QStringList{"Ţuţu|1.5|A", "NULL|NULL|B", "Ana|NULL|C"};
        // The header counts four records while only two rows are expected: the count includes
        // deleted records and the row list leaves them out. The memo column reads as NULL in both
        // rows.
        QTest::newRow("dbase III with memo, deleted rows")
            << "db3memo.dbf"
            << "131 200 161 49 4"
            << "NUME C 20 0;SUMA N 10 2;DATA D 8 0;OBS M 10 0"
            << QStringList{"Ion Popescu|1.5|2026-01-01|NULL", "Îngrid Ăşţ|3.25|2026-01-03|NULL"};
        // The language byte 87 marks the table as 1252, yet the texts must come out with Romanian
        // letters. Decoding by that mark would give other characters for bytes such as those of Ş
        // and ţ.
        QTest::newRow("shapelib, marked 1252, holding 1250")
            << "shapelib.dbf"
            << "3 87 97 35 2"
            << "NUME C 24 0;SUMA N 10 2" << QStringList{"Vasile Ştefănescu|120.5", "Ţuţu Îonaş|-3"};
        // The columns add up to 44 bytes with the deletion byte, but each record takes 47. The
        // reader must therefore step by the record length in the header; stepping by the sum of
        // the widths would shift every record after the first.
        QTest::newRow("dbase IV, odd values, padded records")
            << "dbase4.dbf"
            << "139 87 194 47 6"
            << "NUME C 16 0;SUMA N 8 2;DATA D 8 0;ACTIV L 1 0;OBS M 10 0"
            << QStringList{"Gheorghe Ursu|123.45|2026-11-30|T|NULL", "Ana-Maria Ţop|NULL|NULL|NULL|NULL",
                           "Ilie Ăştef|12.5|NULL|NULL|NULL", "Valentin|NULL|1999-12-31|T|NULL"};
        // This format has a 68-byte header and 48-byte descriptors, so three columns and the end
        // mark give 68 + 144 + 1 = 213. Read with the older 32-byte layout, the names and widths
        // would come from the wrong places.
        QTest::newRow("dbase 7, long names") << "dbase7.dbf"
                                             << "4 0 213 23 2"
                                             << "DENUMIRE_LUNGA C 12 0;VALOARE N 6 1;CANT I 4 0"
                                             << QStringList{"Cărămidă|12.5|1000", "Ţiglă|-0.5|-2"};
    }
    void readsTablesOfOtherWriters() {
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(QString, columns);
        QFETCH(QStringList, rows);
        DbfTable t = DbfTable::open(fixture(file));
        // The header is compared before the rows, so a wrong length shows up as such and not as a
        // puzzling difference in the values.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(t.version())
                     .arg(t.languageDriver())
                     .arg(t.headerLength())
                     .arg(t.recordLength())
                     .arg(t.recordCount()),
                 header);
        QCOMPARE(layout(t), columns);
        QCOMPARE(test::liveRows(t), rows);
        // the same through the in-memory open
        DbfTable m = DbfTable::fromBytes(test::fileBytes(fixture(file)), file);
        // The in-memory open gets the same bytes and must give the same rows, which keeps the two
        // ways of opening a table from drifting apart.
        QCOMPARE(test::liveRows(m), rows);
    }

    // The records present in the file decide, not the count in the header: with three whole
    // records, a header count of 2 or 9 still gives 3. An end marker standing where the counted
    // records end stops the reading there, even if more bytes follow.
    void countsWholeRecordsOfTheFile_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");
        QTest::newRow("as written") << "" << 3;
        QTest::newRow("no end marker") << "chop-marker" << 3;
        QTest::newRow("header count behind (another program appending)") << "count=2" << 3;
        QTest::newRow("header count ahead (file cut short)") << "count=9" << 3;
        QTest::newRow("half a record after the last") << "half-record" << 3;
        QTest::newRow("end marker where the count ends, then garbage") << "marker-at-3" << 2;
    }
    void countsWholeRecordsOfTheFile() {
        QFETCH(QString, change);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = makeSample(dir);
        QByteArray b = test::fileBytes(path);
        // Both lengths are taken while the file is still intact. The temporary tables are gone at
        // the end of their statements, before the changed bytes are written back.
        const int hl = DbfTable::open(path).headerLength();
        const int rl = DbfTable::open(path).recordLength();
        if (change == QLatin1String("chop-marker")) b.chop(1);
        if (change == QLatin1String("count=2")) setU32(b, 4, 2);
        if (change == QLatin1String("count=9")) setU32(b, 4, 9);
        // The last byte is the end marker, so it is dropped first. The 36 bytes added are half of
        // a 72-byte record, and this remainder must be left out of the count.
        if (change == QLatin1String("half-record")) b = b.left(b.size() - 1) + QByteArray(rl / 2, 'x');
        // The marker replaces the deletion byte of the third record, at header length plus two
        // records, and the count is set to 2. Marker and count then agree that the table ends
        // after two records, although the file is long enough for three.
        if (change == QLatin1String("marker-at-3")) {
            setU32(b, 4, 2);
            b[hl + 2 * rl] = 0x1A;
        }
        test::writeBytes(path, b);
        DbfTable t = DbfTable::open(path);
        QCOMPARE(t.recordCount(), qint64(expected));
        // The scanner is a second way through the table. Comparing it with recordCount makes sure
        // it does not stop early at a low header count or run on into the leftover bytes.
        RecordScanner s(t);
        int n = 0;
        while (s.next())
            ++n;
        QCOMPARE(n, expected);
    }

    // Each row gives the column as "type width decimals", the stored bytes, and the value as
    // render prints it. Bytes that make no sense for the type read as NULL and raise no error, so
    // one bad value does not hide the rest of a table.
    void readsOddValuesLeniently_data() {
        QTest::addColumn<QString>("field"); // type width decimals
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("N right-aligned") << "N 8 2" << QByteArray("   12.50") << "12.5";
        QTest::newRow("N decimal comma") << "N 8 2" << QByteArray("   12,50") << "12.5";
        // The length is given explicitly because the literal contains NUL bytes and would
        // otherwise end after "42". The same holds for the text case with NULs at the end.
        QTest::newRow("N NUL padding") << "N 8 0" << QByteArray("42\0\0\0\0\0\0", 8) << "42";
        QTest::newRow("N overflow stars") << "N 6 0" << QByteArray("******") << "NULL";
        QTest::newRow("N blank") << "N 6 0" << QByteArray("      ") << "NULL";
        QTest::newRow("N garbage") << "N 6 0" << QByteArray("12ab  ") << "NULL";
        // Blanks between the sign and the digits are accepted, while a blank between digits makes
        // the text no number, as the list of bad texts further down shows.
        QTest::newRow("N negative with space") << "N 6 1" << QByteArray("- 3.5 ") << "-3.5";
        QTest::newRow("N whole value stored with decimals") << "N 8 0" << QByteArray("  12.000") << "12";
        // The column's decimals do not limit what is read. A stored 12.5 in a column without
        // decimals keeps its fraction, while 12.000 in the same kind of column reads as 12.
        QTest::newRow("N fraction in a whole column") << "N 8 0" << QByteArray("    12.5") << "12.5";
        // Twenty nines do not fit a 64-bit integer, so the value becomes a double and is printed
        // as 1e+20. It must neither wrap around nor be lost as NULL.
        QTest::newRow("N beyond 64 bits") << "N 20 0" << QByteArray("99999999999999999999") << "1e+20";
        QTest::newRow("F exponent") << "F 10 2" << QByteArray("  1.5E+03 ") << "1500";
        QTest::newRow("D valid") << "D 8 0" << QByteArray("20261231") << "2026-12-31";
        QTest::newRow("D zeros") << "D 8 0" << QByteArray("00000000") << "NULL";
        QTest::newRow("D 30 February") << "D 8 0" << QByteArray("20260230") << "NULL";
        QTest::newRow("D blank") << "D 8 0" << QByteArray("        ") << "NULL";
        // Eight characters are not enough for a date: blanks in place of leading zeros give NULL,
        // and so does a day the calendar does not have.
        QTest::newRow("D spaces inside") << "D 8 0" << QByteArray("2026 1 5") << "NULL";
        QTest::newRow("L question mark") << "L 1 0" << QByteArray("?") << "NULL";
        QTest::newRow("L y") << "L 1 0" << QByteArray("y") << "T";
        QTest::newRow("L n") << "L 1 0" << QByteArray("n") << "F";
        QTest::newRow("C Romanian letters in 1250")
            << "C 6 0" << QByteArray("\xE3\xBA\xFE\xAA\xDE ") << "ăşţŞŢ";
        // Only the end is trimmed, of NULs and blanks in any mix. The leading blank belongs to the
        // value and has to survive.
        QTest::newRow("C trailing NULs and spaces") << "C 6 0" << QByteArray(" ab\0 \0", 6) << " ab";
    }
    void readsOddValuesLeniently() {
        QFETCH(QString, field);
        QFETCH(QByteArray, raw);
        QFETCH(QString, expected);
        const QStringList p = field.split(QLatin1Char(' '));
        // Offset 1 leaves byte 0 for the deletion mark, which is the blank put before the raw
        // bytes below. The raw bytes of a row must be exactly as long as the width in its field
        // text, since the record holds nothing after them.
        FieldDef f{QStringLiteral("X"), p[0].at(0).toLatin1(), p[1].toInt(), p[2].toInt()};
        f.offset = 1;
        const QByteArray record = ' ' + raw;
        QCOMPARE(render(codec::decode(f, Dialect::Dbase, record.constData(), 0)), expected);
    }

    // Every shape of number text reads as the double nearest to its decimal value (what reading
    // the text with from_chars gives), whichever way it is read: short ones, long ones, exponents.
    void numbersReadAsTheNearestDouble() {
        // Works out the expected value apart from the codec. from_chars takes neither a decimal
        // comma nor a leading plus, so both are adapted first. Negative zero is turned into plain
        // zero, because the comparison below is made on the bits and would tell the two apart.
        auto nearest = [](const QByteArray& text) {
            QByteArray t = text.trimmed();
            t.replace(',', '.');
            if (t.startsWith('+')) t.remove(0, 1);
            double d = 0;
            std::from_chars(t.constData(), t.constData() + t.size(), d);
            return d == 0 ? 0.0 : d;
        };
        // Each text has a decimal mark, since a bare whole number would be read as an integer. The
        // list crosses from 15 to 16 digits, where digits can stop fitting a double exactly:
        // 9007199254740993, the digits of one entry, is 2^53 + 1 and no double holds it.
        QList<QByteArray> texts{"0.1",
                                "-0.0",
                                ".5",
                                "-.5",
                                "12.",
                                "+7.25",
                                "1,25",
                                "  3.3",
                                "0.3 ",
                                "123456789012.345",
                                "1234567890123.456",
                                "999999999999999.",
                                "0.000000000000001",
                                "-9007199254740.993",
                                "1.5E+03"};
        // The fixed seed gives the same texts on every run, so a text that fails once can be
        // looked at again.
        QRandomGenerator rng(13);
        for (int k = 0; k < 20000; ++k) {
            // Gives 1 to 17 digits. The point may then land anywhere from before the first digit
            // to after the last, so shapes such as .5 and 12. turn up as well.
            const int digits = 1 + int(rng.bounded(17));
            QByteArray t;
            for (int i = 0; i < digits; ++i)
                t += char('0' + rng.bounded(10));
            t.insert(int(rng.bounded(quint32(digits + 1))), '.');
            if (rng.bounded(2)) t.prepend('-');
            texts << t;
        }
        for (const QByteArray& t : texts) {
            const codec::Number n = codec::parseNumber(t.constData(), int(t.size()));
            QVERIFY2(n.kind == codec::Number::Real, t.constData());
            // The bits are compared, so a result one step away from the nearest double already
            // fails. The message prints 17 significant digits, enough to tell any two neighbouring
            // doubles apart.
            QVERIFY2(
                std::bit_cast<quint64>(n.d) == std::bit_cast<quint64>(nearest(t)),
                qPrintable(QStringLiteral("%1 read as %2").arg(QString::fromLatin1(t)).arg(n.d, 0, 'g', 17)));
        }
        // whole numbers stay integers up to 64 bits, and only well-formed texts are numbers
        const codec::Number big = codec::parseNumber("-922337203685477580", 19);
        // Eighteen digits exceed what a double can hold exactly, so the value has to stay an
        // integer from the first digit to the last.
        QCOMPARE(int(big.kind), int(codec::Number::Integer));
        QCOMPARE(big.i, qint64(-922337203685477580));
        // Each text begins or looks like a number and must still be refused as a whole. Reading
        // just the leading part would turn 1.2.3 into 1.2 without anyone noticing.
        for (const char* bad : {"1.2.3", "1 2", "-", ".", "12-", "1,2,3", "0x10"})
            QVERIFY2(codec::parseNumber(bad, int(std::strlen(bad))).kind == codec::Number::Null, bad);
    }

    // The SQL module's texts: every CP1250 byte, one byte to three of UTF-8, after what is there.
    void textsTurnIntoUtf8() {
        QByteArray all;
        for (int b = 0x20; b < 0x100; ++b)
            all += char(b);
        // The second text mixes plain ASCII with bytes that need two and three bytes in UTF-8,
        // such as 0x80, the euro sign. The empty text must add nothing.
        for (const QByteArray& text : {all, QByteArray("\x80 \x84\xAA\x94 - x\x96", 10), QByteArray()}) {
            // The buffer starts with some text, so a version that overwrites it or counts its
            // length from zero is caught. The expected bytes come from cp1250::decode, which keeps
            // the direct conversion and the one through QString equal for each byte value, even
            // those the code page leaves undefined.
            QByteArray out("kept ");
            codec::appendUtf8(out, text.constData(), int(text.size()));
            QCOMPARE(out, "kept " + cp1250::decode(text.constData(), int(text.size())).toUtf8());
        }
    }

    // An empty expected value means the write is refused. There is no clash with a null value,
    // which is written as blanks over the full width of the column and so is never empty here.
    void writesValuesExactlyOrRefusesThem_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        QTest::newRow("N right-aligned, fixed decimals")
            << "N 10 2" << QVariant(12.5) << QByteArray("     12.50");
        QTest::newRow("N whole number into decimals") << "N 10 2" << QVariant(-3) << QByteArray("     -3.00");
        // The double 2.675 lies slightly below its decimal text, so rounding the binary value
        // would give 2.67. The expected 2.68 means that rounding follows the decimal digits.
        QTest::newRow("N rounds half away from zero")
            << "N 10 2" << QVariant(2.675) << QByteArray("      2.68");
        QTest::newRow("N rounds negative") << "N 6 0" << QVariant(-12.5) << QByteArray("   -13");
        // Rounding -0.04 to one decimal leaves zero, and the sign must go with it: the column gets
        // 0.0, not -0.0.
        QTest::newRow("N no negative zero") << "N 6 1" << QVariant(-0.04) << QByteArray("   0.0");
        QTest::newRow("N typed text")
            << "N 8 2" << QVariant(QStringLiteral("1234,5")) << QByteArray(" 1234.50");
        // With its two decimals this value needs 14 characters and the column has 10. It is
        // refused, neither cut nor stored with fewer decimals. The next case takes exactly 10 once
        // it is rounded.
        QTest::newRow("N too wide for the width") << "N 10 2" << QVariant(12345678901LL) << QByteArray();
        QTest::newRow("N just fits") << "N 10 2" << QVariant(1234567.891) << QByteArray("1234567.89");
        QTest::newRow("N not a number") << "N 8 2" << QVariant(QStringLiteral("12 lei")) << QByteArray();
        QTest::newRow("N infinite") << "N 8 2" << QVariant(qInf()) << QByteArray();
        QTest::newRow("N null is blank") << "N 5 0" << QVariant() << QByteArray("     ");
        QTest::newRow("C padded in 1250")
            << "C 6 0" << QVariant(QStringLiteral("ăşţ")) << QByteArray("\xE3\xBA\xFE   ");
        // CP1250 has only the cedilla forms of these letters, so the comma-below ones are stored
        // as those. Other characters missing from the code page, such as the ã two cases below,
        // get the value refused and are not replaced by a question mark.
        QTest::newRow("C comma-below as cedilla")
            << "C 4 0" << QVariant(QStringLiteral("ȘșȚț")) << QByteArray("\xAA\xBA\xDE\xFE");
        QTest::newRow("C too long") << "C 3 0" << QVariant(QStringLiteral("abcd")) << QByteArray();
        // Trailing blanks are dropped before the length is checked, since padding could not be
        // told from them afterwards. Six characters therefore fit a width of three, while abcd
        // does not.
        QTest::newRow("C trailing blanks do not count")
            << "C 3 0" << QVariant(QStringLiteral("abc   ")) << QByteArray("abc");
        QTest::newRow("C outside the code page")
            << "C 5 0" << QVariant(QStringLiteral("São")) << QByteArray();
        QTest::newRow("C a number") << "C 5 0" << QVariant(42) << QByteArray("42   ");
        QTest::newRow("D date") << "D 8 0" << QVariant(QDate(2026, 12, 31)) << QByteArray("20261231");
        QTest::newRow("D SQL text") << "D 8 0" << QVariant(QStringLiteral("2026-01-05"))
                                    << QByteArray("20260105");
        QTest::newRow("D impossible date")
            << "D 8 0" << QVariant(QStringLiteral("2026-02-30")) << QByteArray();
        QTest::newRow("D null is blank") << "D 8 0" << QVariant() << QByteArray("        ");
        // The digits would make a valid date, yet a number is not accepted for a date column; only
        // a date or a text that reads as one is.
        QTest::newRow("D a number") << "D 8 0" << QVariant(20260105) << QByteArray();
        QTest::newRow("L true") << "L 1 0" << QVariant(true) << QByteArray("T");
        QTest::newRow("L zero") << "L 1 0" << QVariant(0) << QByteArray("F");
        // Only 0 and 1 have a clear meaning in a logical column. Any other number is refused
        // rather than taken as true.
        QTest::newRow("L two") << "L 1 0" << QVariant(2) << QByteArray();
    }
    void writesValuesExactlyOrRefusesThem() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, expected);
        const QStringList p = field.split(QLatin1Char(' '));
        FieldDef f{QStringLiteral("X"), p[0].at(0).toLatin1(), p[1].toInt(), p[2].toInt()};
        f.offset = 1;
        // The record is filled with # signs, so any byte of the column that encode leaves
        // untouched shows up in the comparison.
        QByteArray record(1 + f.width, '#');
        // encode returns an empty string when the value was written, and otherwise the reason for
        // the refusal, which has to name the column so that the user can find it.
        const QString why = codec::encode(f, Dialect::Dbase, value, record.data(), 0);
        if (expected.isEmpty()) {
            QVERIFY2(!why.isEmpty(), record.constData());
            QVERIFY(why.contains(QLatin1String("X")));
        } else {
            QVERIFY2(why.isEmpty(), qPrintable(why));
            QCOMPARE(record.mid(1), expected);
        }
    }

    // Checks the written file with readers that share no code with the engine, so that an error
    // made alike in our writer and our reader still comes to light. The raw header bytes are
    // checked first, as that needs no outside program.
    void ourTablesReadTheSameInOtherReaders() {
        QTemporaryDir dir;
        const QString path = makeSample(dir);
        // The temporary table ends with this statement, so its file is closed before the bytes are
        // read and before other programs open it. The deleted record stays in the file and must be
        // seen as deleted by them too.
        DbfTable(DbfTable::open(path, DbfTable::Mode::ReadWrite)).markDeleted(2);
        const QByteArray b = test::fileBytes(path);
        QCOMPARE(quint8(b[0]), quint8(0x03));
        // Byte 29 of the header is the language mark, and 0xC8 stands for Windows code page 1250.
        // Readers that trust this byte can then decode the letters unaided.
        QCOMPARE(quint8(b[29]), quint8(0xC8));
        QCOMPARE(b.back(), char(0x1A));

        // The first part of each line is 1 for a deleted record and 0 for a live one. Row 2 is
        // expected with cedilla letters, although it was written with comma-below ones.
        const QStringList expected{
            "0|1|Ştefan Ţăranu-Şerban|1234.5|2026-12-01|T|0.125",
            "1|2|Ioana Anuţa Şerbănescu|-17.25|NULL|F|NULL",
            "0|3||NULL|2026-02-28|NULL|-1.5",
        };
        const QString columns =
            "NRCRT N 12 0;SUBSEMN C 32 0;VENIT N 10 2;DATACERE D 8 0;ACTIV L 1 0;COTA F 8 3";
        // Both Python readers share this function, which brings their values to the form used in
        // the expected lines. Logical values are handled before the final str, which would print
        // True, and floats lose their trailing zeros, so that 3.0 becomes 3.
        const QString render = R"(
def r(v):
    if v is None or type(v).__name__ in ('NullType', 'Null'): return 'NULL'
    if hasattr(v, 'isoformat'):
        try: return v.isoformat()
        except Exception: return 'NULL'
    if isinstance(v, bool): return 'T' if v else 'F'
    if isinstance(v, float): return repr(v).rstrip('0').rstrip('.') if '.' in repr(v) and 'e' not in repr(v) else repr(v)
    return str(v).rstrip()
)";
        QString error, viaDbf, viaDbfread;
        const bool haveDbf = test::runPython(render + R"(
import sys, dbf
t = dbf.Table(sys.argv[1], codepage='cp1250')
t.open(dbf.READ_ONLY)
def kind(k): return chr(k) if isinstance(k, int) else str(k)
print(';'.join('%s %s %d %d' % (n.upper(), kind(t.field_info(n)[0]), t.field_info(n)[1], t.field_info(n)[2]) for n in t.field_names))
for rec in t:
    print('|'.join([str(int(dbf.is_deleted(rec)))] + [r(v) for v in rec]))
)",
                                             {path}, &viaDbf, &error);
        // Skipping ends the whole test here, so without this module the two readers below are not
        // tried either.
        if (!haveDbf) QSKIP(qPrintable(QStringLiteral("python3-dbf: ") + error));
        QStringList lines = viaDbf.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), columns);
        QCOMPARE(lines, expected);

        const bool haveDbfread = test::runPython(render + R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1250')
print(';'.join('%s %s %d %d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for rec in t: print('|'.join(['0'] + [r(v) for v in rec.values()]))
for rec in t.deleted: print('|'.join(['1'] + [r(v) for v in rec.values()]))
)",
                                                 {path}, &viaDbfread, &error);
        // Once the first module has run, a failure of this one counts as a failed test and is not
        // skipped.
        QVERIFY2(haveDbfread, qPrintable(error));
        lines = viaDbfread.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), columns);
        // The live records are printed first and the deleted ones after them, so record 2 comes
        // last in this output.
        QCOMPARE(lines, (QStringList{expected[0], expected[2], expected[1]}));

        QProcess dump;
        fx::test::startOutside(dump, QStringLiteral("dbfdump"),
                               {QStringLiteral("-h"), QStringLiteral("-r"), QStringLiteral("-m"), path});
        // A program that cannot be started and one that takes longer than 30 seconds both end here
        // as a skip. The checks of the two Python readers have already been made by then.
        if (!dump.waitForFinished(30000)) QSKIP("dbfdump is not installed");
        // dbfdump passes the text on as stored, so its output is decoded as CP1250 before it is
        // searched.
        const QString out = cp1250::decode(dump.readAllStandardOutput());
        for (const char* column : {"N NRCRT 12 0", "C SUBSEMN 32 0", "N VENIT 10 2", "D DATACERE 8 0",
                                   "L ACTIV 1 0", "F COTA 8 3"}) {
            const QStringList c = QString::fromLatin1(column).split(QLatin1Char(' '));
            // The word after the slash is dbfdump's own name for the type and is left open; the
            // type letter, name, width and decimals have to match.
            const QRegularExpression line(QStringLiteral("Type=%1/\\w+, Title=`%2', Width=%3, Decimals=%4")
                                              .arg(c[0], c[1], c[2], c[3]));
            QVERIFY2(out.contains(line), column);
        }
        // The blank after a number marks where it ends, so 1234.50 followed by further digits
        // would not pass. Numbers are expected with the decimals of their column, just as they
        // stand in the file.
        for (const char* value : {"SUBSEMN: Ştefan Ţăranu-Şerban", "VENIT: 1234.50 ", "DATACERE: 20261201",
                                  "ACTIV: T", "COTA: 0.125 ", "SUBSEMN: Ioana Anuţa Şerbănescu",
                                  "VENIT: -17.25 ", "(DELETED)", "COTA: -1.500 "})
            QVERIFY2(out.contains(QString::fromUtf8(value)), value);
    }

    void updateWritesOnlyTheNamedColumns() {
        QTemporaryDir dir;
        const QString path = makeSample(dir);
        // a value no writer of ours would produce: an update elsewhere in the record must keep it
        QByteArray b = test::fileBytes(path);
        DbfTable probe = DbfTable::open(path);
        // The first record starts right after the header, and field 2 is VENIT. With its offset
        // inside the record added, this is the place of its ten bytes in the file.
        const int at = probe.headerLength() + probe.field(2).offset;
        probe.close();
        b.replace(at, 10, "   1234,5 ");
        test::writeBytes(path, b);

        DbfTable a = DbfTable::open(path, DbfTable::Mode::ReadWrite);
        DbfTable other = DbfTable::open(path, DbfTable::Mode::ReadWrite); // a second writer
        // Reading the record puts a copy of it into the second table object. Its update then
        // starts from a copy that the first writer has made out of date, which is the case this
        // test is about.
        QVERIFY(other.values(1).size() == 6);                             // it has record 1 cached
        a.update(1, {{QStringLiteral("subsemn"), QStringLiteral("Nou Nume")}});
        // If this wrote the whole cached record, it would bring back the old name and undo the
        // first update. Writing only ACTIV leaves both changes in the file.
        other.update(1, {{QStringLiteral("ACTIV"), false}});
        // The decimal comma shows that VENIT was never written again. Re-encoding it would have
        // given 1234.50, the same number in different bytes.
        QCOMPARE(test::fileBytes(path).mid(at, 10), QByteArray("   1234,5 "));
        DbfTable r = DbfTable::open(path);
        QCOMPARE(renderRow(r.values(1)), QStringLiteral("1|Nou Nume|1234.5|2026-12-01|F|0.125"));
        QCOMPARE(r.headerRecordCount(), qint64(3));
        QCOMPARE(r.lastUpdate(), QDate::currentDate());
    }

    void refusedValuesWriteNothing() {
        QTemporaryDir dir;
        const QString path = makeSample(dir);
        const QByteArray before = test::fileBytes(path);
        DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
        // True only when the call throws a dbf::Error for a bad value and the message contains the
        // file's path. A call that goes through gives false, as does an error with another reason.
        auto refused = [&](auto f) {
            try {
                f();
            } catch (const dbf::Error& e) {
                return e.reason() == dbf::Error::Reason::BadValue && e.message().contains(path);
            }
            return false;
        };
        QVERIFY(refused([&] { t.append({4, QStringLiteral("x"), 99999999.999}); }));
        // The first row is valid and the second has 40 characters for a column of 32. All rows
        // have to be checked before the first is written, or record 4 would stay behind from a
        // refused call.
        QVERIFY(refused([&] {
            t.appendRows({{5, QStringLiteral("ok")}, {6, QString(40, QLatin1Char('y'))}});
        }));
        QVERIFY(refused([&] { t.update(1, {{QStringLiteral("DATACERE"), QStringLiteral("31.02.2026")}}); }));
        // The file is compared byte for byte, so even a changed date or count in the header would
        // be noticed. The table object must not count the refused rows either.
        QCOMPARE(test::fileBytes(path), before);
        QCOMPARE(t.recordCount(), qint64(3));
        QVERIFY_THROWS_EXCEPTION(dbf::Error, t.update(9, {{QStringLiteral("ACTIV"), true}}));
        QVERIFY_THROWS_EXCEPTION(dbf::Error, t.update(1, {{QStringLiteral("NOPE"), true}}));
        // Opening without a mode gives read-only access, so the append is refused although its
        // value is valid.
        DbfTable ro = DbfTable::open(path);
        QVERIFY_THROWS_EXCEPTION(dbf::Error, ro.append({7}));
    }

    void writesInPlaceAreCountedAndOwnWritesCanBeUndone() {
        QTemporaryDir dir;
        const QString path = makeSample(dir);
        const QByteArray original = test::fileBytes(path);
        // Takes bytes 12 and 13 of the header, where the count of changes is kept, out of the
        // comparison. Undoing raises that count too, so these bytes do differ afterwards.
        const auto withoutCount = [](QByteArray b) { return b.replace(12, 2, "\0\0"); };
        DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
        QList<DbfTable::Write> told;
        QByteArrayList written, previous;
        // The notice holds only pointers to the record bytes, so they are copied for the
        // comparisons made much later. An append has nothing to give as previous bytes; an empty
        // entry keeps the three lists in step.
        t.setWriteObserver([&](const DbfTable::Write& w) {
            told << w;
            written << QByteArray(w.records, w.count * t.recordLength());
            previous << (w.previous ? QByteArray(w.previous, t.recordLength()) : QByteArray());
        });
        const quint16 start = t.changeCount();

        // appends leave the count alone; updates and deletions raise it by one each
        QCOMPARE(t.appendRows({{4, QStringLiteral("Patru")}, {5, QStringLiteral("Cinci")}}), qint64(4));
        QCOMPARE(t.changeCount(), start);
        t.update(2, {{QStringLiteral("SUBSEMN"), QStringLiteral("Alt nume")}});
        t.markDeleted(1);
        QCOMPARE(t.changeCount(), quint16(start + 2));
        // A newly opened table takes the count from the file, which shows that it was written
        // there and is not just kept in the first object.
        QCOMPARE(DbfTable::open(path).changeCount(), quint16(start + 2)); // in the file for others

        // what the observer was told, under the lock: the records as written and as they were
        QCOMPARE(told.size(), 3);
        QCOMPARE(told[0].kind, DbfTable::Write::Kind::Append);
        QCOMPARE(told[0].first, qint64(4));
        QCOMPARE(told[0].count, qint64(2));
        QCOMPARE(told[0].changesBefore, told[0].changesAfter);
        QCOMPARE(told[1].kind, DbfTable::Write::Kind::Update);
        QCOMPARE(told[1].changesAfter, quint16(told[1].changesBefore + 1));
        QVERIFY(told[1].stampBefore.size == told[1].stampAfter.size);
        // The state after the append equals the state before the update. An observer can join such
        // notices into a chain, and a gap between them would show that someone else wrote in
        // between.
        QVERIFY(told[0].stampAfter == told[1].stampBefore);
        // Record numbers start at 1, so record 2 lies one record length after the header.
        const qint64 rec2 = t.headerLength() + t.recordLength();
        QCOMPARE(previous[1], original.mid(rec2, t.recordLength()));
        QCOMPARE(written[1], test::fileBytes(path).mid(rec2, t.recordLength()));
        QCOMPARE(told[2].kind, DbfTable::Write::Kind::Delete);
        QCOMPARE(written[2].at(0), '*');
        QCOMPARE(previous[2].at(0), ' ');

        // undone, newest first: the file is as it was, but for the count of changes
        t.restoreBytes(1, 0, previous[2].left(1));
        // The order matters: each step puts back the bytes seen just before its own write. The
        // deletion needs only the first byte of record 1, the update the whole of record 2, and
        // the appended records go last.
        t.restoreBytes(2, 0, previous[1]);
        t.removeAppended(4, 2);
        QCOMPARE(withoutCount(test::fileBytes(path)), withoutCount(original));
        // The update and the deletion raised the count by two, the two restores by two more, and
        // the removal of the appended records by one. Undoing never lowers it, so other users of
        // the file notice these writes as well.
        QCOMPARE(t.changeCount(), quint16(start + 5));
        QCOMPARE(told.size(), 3); // the undo is not told

        // records another program appended after ours stay; ours are marked deleted instead
        QCOMPARE(t.append({6, QStringLiteral("Al nostru")}), qint64(4));
        DbfTable(DbfTable::open(path, DbfTable::Mode::ReadWrite)).append({7, QStringLiteral("Al altuia")});
        // Record 5 was added by another table object, so cutting the file after record 3 would
        // destroy it, and moving it would change its number. Record 4 is marked deleted instead
        // and the count stays at 5.
        t.removeAppended(4, 1);
        DbfTable r = DbfTable::open(path);
        QCOMPARE(r.recordCount(), qint64(5));
        QVERIFY(r.isDeleted(4));
        QCOMPARE(r.value(5, u"SUBSEMN").toString(), QStringLiteral("Al altuia"));
        // Records 5 and 6 are asked for while the table ends at 5. In the next line two bytes
        // would start at the last byte of the record and run over into the next one. Both are
        // refused.
        QVERIFY_THROWS_EXCEPTION(dbf::Error, t.removeAppended(5, 2));
        QVERIFY_THROWS_EXCEPTION(dbf::Error, t.restoreBytes(1, t.recordLength() - 1, "ab"));
    }

    void packRemovesDeletedRowsLikePythonDbf() {
        QTemporaryDir dir;
        const QString path = makeSample(dir);
        {
            // The inner block closes the table, since packFile needs the file to itself.
            DbfTable t = DbfTable::open(path, DbfTable::Mode::ReadWrite);
            t.append({4, QStringLiteral("Patru")});
            t.markDeleted(1);
            t.markDeleted(3);
        }
        // The copy is made before packing, so both programs start from the same file with records
        // 1 and 3 deleted.
        QFile::copy(path, dir.filePath(QStringLiteral("oracle.dbf")));
        QCOMPARE(DbfTable::packFile(path), qint64(2));
        DbfTable t = DbfTable::open(path);
        QCOMPARE(t.recordCount(), qint64(2));
        QCOMPARE(t.headerRecordCount(), qint64(2));
        // The file has to shrink to the header, two records and one byte for the end marker. Any
        // leftover of the removed records would make it longer.
        QCOMPARE(QFileInfo(path).size(), qint64(t.headerLength() + 2 * t.recordLength() + 1));
        QCOMPARE(test::liveRows(t),
                 (QStringList{"2|Ioana Anuţa Şerbănescu|-17.25|NULL|F|NULL", "4|Patru|NULL|NULL|NULL|NULL"}));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));

        QString error;
        const bool packed = test::runPython(R"(
import sys, dbf
t = dbf.Table(sys.argv[1], codepage='cp1250')
t.open(dbf.READ_WRITE)
t.pack()
t.close()
)",
                                            {dir.filePath(QStringLiteral("oracle.dbf"))}, nullptr, &error);
        if (!packed) QSKIP(qPrintable(QStringLiteral("python3-dbf: ") + error));
        DbfTable o = DbfTable::open(dir.filePath(QStringLiteral("oracle.dbf")));
        // Only the live rows are compared, not the bytes, as two programs may well fill in their
        // headers differently.
        QCOMPARE(test::liveRows(o), test::liveRows(t));
        // The table has to be closed here, or the packing below would be refused because the file
        // is in use.
        t.close();
        // a table with nothing to remove is left alone
        const QByteArray before = test::fileBytes(path);
        QCOMPARE(DbfTable::packFile(path), qint64(0));
        QCOMPARE(test::fileBytes(path), before);
    }

    // The change is a small command for the test: widen goes through widenColumn, resize through
    // restructure, and alter through alterColumns, with + for a column to add and - for one to
    // drop.
    void restructureKeepsRowsAndValues_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("rows"); // empty: refused, table unchanged
        QTest::newRow("widen a text column")
            << "widen SUBSEMN 40"
            << "NRCRT N 12 0;SUBSEMN C 40 0;VENIT N 10 2;DATACERE D 8 0;ACTIV L 1 0;COTA F 8 3"
            << QStringList{"1|Ştefan Ţăranu-Şerban|1234.5|2026-12-01|T|0.125",
                           "3||NULL|2026-02-28|NULL|-1.5"};
        // A width below the present one is not an error for widenColumn. The column keeps its 32
        // characters and the rows stay as they are.
        QTest::newRow("widen to less than the width")
            << "widen SUBSEMN 10"
            << "NRCRT N 12 0;SUBSEMN C 32 0;VENIT N 10 2;DATACERE D 8 0;ACTIV L 1 0;COTA F 8 3"
            << QStringList{"1|Ştefan Ţăranu-Şerban|1234.5|2026-12-01|T|0.125",
                           "3||NULL|2026-02-28|NULL|-1.5"};
        QTest::newRow("narrow below the longest text") << "resize SUBSEMN 10 0"
                                                       << "" << QStringList();
        // Live texts need only 20 characters, but the deleted row has a name of 22. Deleted rows
        // are kept and can still be recalled, so their values have to fit as well.
        QTest::newRow("narrow where every text fits, deleted rows too")
            << "resize SUBSEMN 22 0"
            << "NRCRT N 12 0;SUBSEMN C 22 0;VENIT N 10 2;DATACERE D 8 0;ACTIV L 1 0;COTA F 8 3"
            << QStringList{"1|Ştefan Ţăranu-Şerban|1234.5|2026-12-01|T|0.125",
                           "3||NULL|2026-02-28|NULL|-1.5"};
        QTest::newRow("widen a number, more decimals")
            << "resize VENIT 12 3"
            << "NRCRT N 12 0;SUBSEMN C 32 0;VENIT N 12 3;DATACERE D 8 0;ACTIV L 1 0;COTA F 8 3"
            << QStringList{"1|Ştefan Ţăranu-Şerban|1234.5|2026-12-01|T|0.125",
                           "3||NULL|2026-02-28|NULL|-1.5"};
        // The value 1234.50 needs seven characters and the new width is five, so the whole change
        // is refused and no number is cut.
        QTest::newRow("a number too narrow") << "resize VENIT 5 2"
                                             << "" << QStringList();
        QTest::newRow("add and drop in one change")
            << "alter +TITG C 32, -ACTIV, -COTA"
            << "NRCRT N 12 0;SUBSEMN C 32 0;VENIT N 10 2;DATACERE D 8 0;TITG C 32 0"
            << QStringList{"1|Ştefan Ţăranu-Şerban|1234.5|2026-12-01|", "3||NULL|2026-02-28|"};
        QTest::newRow("drop a missing column") << "alter -MODPLATA"
                                               << "" << QStringList();
        QTest::newRow("add an existing column") << "alter +SUBSEMN C 10"
                                                << "" << QStringList();
    }
    void restructureKeepsRowsAndValues() {
        QFETCH(QString, change);
        QFETCH(QString, columns);
        QFETCH(QStringList, rows);
        QTemporaryDir dir;
        const QString path = makeSample(dir);
        DbfTable(DbfTable::open(path, DbfTable::Mode::ReadWrite)).markDeleted(2);
        const QByteArray before = test::fileBytes(path);
        const QStringList w = change.split(QLatin1Char(' '));
        try {
            if (w[0] == QLatin1String("widen")) {
                DbfTable::widenColumn(path, w[1], w[2].toInt());
            } else if (w[0] == QLatin1String("resize")) {
                // Restructuring replaces the whole file, so the table is opened for exclusive use.
                // The column list is then changed in a copy, and the table itself stays as it is
                // until restructure is called.
                DbfTable t = DbfTable::open(path, DbfTable::Mode::Exclusive);
                FieldList f = t.fields();
                FieldDef& v = f[t.requireField(w[1])];
                v.width = w[2].toInt();
                v.decimals = w[3].toInt();
                t.restructure(f);
            } else {
                FieldList add;
                QStringList drop;
                // Skips the six characters of the command word and its blank. A part such as
                // "+TITG C 32" then gives the name, the type and the width; added columns have no
                // decimals in this test.
                for (const QString& part : change.mid(6).split(QStringLiteral(", "))) {
                    const QStringList p = part.mid(1).split(QLatin1Char(' '));
                    if (part.startsWith(QLatin1Char('+')))
                        add << FieldDef{p[0], p[1].at(0).toLatin1(), p[2].toInt(), 0};
                    else
                        drop << p[0];
                }
                DbfTable::alterColumns(path, add, drop);
            }
        } catch (const dbf::Error& e) {
            // An error is right only where no rows are expected. The table must then be the same
            // to the byte, and no temporary file may be left beside it.
            QVERIFY2(rows.isEmpty(), qPrintable(e.message()));
            QVERIFY(e.message().startsWith(path));
            QCOMPARE(test::fileBytes(path), before);
            QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
            return;
        }
        QVERIFY2(!rows.isEmpty(), "the change should have been refused");
        DbfTable t = DbfTable::open(path);
        QCOMPARE(layout(t), columns);
        QCOMPARE(test::liveRows(t), rows);
        // All three records are still there, the deleted one included, so record numbers stay
        // valid across the change.
        QCOMPARE(t.recordCount(), qint64(3));
        QVERIFY(t.isDeleted(2)); // deleted rows stay until a pack
        QCOMPARE(t.languageDriver(), quint8(0xC8));
    }

    void fileNamesMatchWithoutLetterCase() {
        QTemporaryDir dir;
        makeSample(dir, QStringLiteral("CERERI.DBF"));
        // The name found in the folder is returned, not the one asked for. On systems where letter
        // case matters, opening the name as typed would fail.
        QCOMPARE(DbfTable::resolvePath(dir.filePath(QStringLiteral("cereri.dbf"))),
                 dir.filePath(QStringLiteral("CERERI.DBF")));
        QCOMPARE(DbfTable::open(dir.filePath(QStringLiteral("Cereri.dbf"))).recordCount(), qint64(3));
        // A table that differs only in letter case counts as already there. Otherwise such systems
        // would end up with two tables that other systems cannot keep apart.
        QVERIFY_THROWS_EXCEPTION(
            dbf::Error, DbfTable::create(dir.filePath(QStringLiteral("Cereri.dbf")), sampleFields()));
        // With no match the path comes back unchanged, which lets a caller use it for a file that
        // does not exist yet.
        QCOMPARE(DbfTable::resolvePath(dir.filePath(QStringLiteral("Oameni.dbf"))),
                 dir.filePath(QStringLiteral("Oameni.dbf")));
    }

    void clearIndexFlagZeroesTheByteAndDeletesTheMdx() {
        QTemporaryDir dir;
        const QString path = makeSample(dir);
        QByteArray b = test::fileBytes(path);
        // Byte 28 of the header tells other programs that an index file belongs to the table. Left
        // set without that file, it can keep them from opening the table.
        b[28] = 0x01;
        test::writeBytes(path, b);
        // The index file is named in capitals while the table is not, so it is found only if the
        // search ignores letter case.
        test::writeBytes(dir.filePath(QStringLiteral("CERERI.MDX")), "index");
        QVERIFY(DbfTable::open(path).hasIndexFlag());
        DbfTable::clearIndexFlag(path);
        QCOMPARE(test::fileBytes(path)[28], char(0));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("CERERI.MDX"))));
        QVERIFY(!DbfTable::open(path).hasIndexFlag());
        DbfTable::clearIndexFlag(path); // without an .mdx: nothing to delete
    }

    void damagedFilesGiveAClearErrorNamingTheFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QByteArray good;
        {
            QTemporaryDir dir;
            good = test::fileBytes(makeSample(dir));
        }
        // Works on a copy and replaces as many bytes as it puts in, so the offsets in the rows
        // below stay right and the good table can be used again for the next one.
        auto patched = [&](int at, const QByteArray& with) {
            return QByteArray(good).replace(at, with.size(), with);
        };
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("ten bytes") << good.left(10) << "truncated";
        QTest::newRow("garbage") << QByteArray("GIF89a lots of other bytes here, not a table at all")
                                 << "not a dBase table";
        // The descriptors start at 32 and take 32 bytes each, so 100 bytes end within the third
        // one.
        QTest::newRow("cut inside the column list") << good.left(100) << "truncated";
        QTest::newRow("header length beyond the file")
            << patched(8, QByteArray("\xff\x7f", 2)) << "truncated";
        QTest::newRow("record length zero") << patched(10, QByteArray("\0\0", 2)) << "record length";
        // The end mark 0x0D in place of the first descriptor closes the column list before it has
        // begun.
        QTest::newRow("no columns") << patched(32, QByteArray("\x0d", 1)) << "no columns";
        // A record length of 5 cannot hold columns that need 72 bytes with the deletion mark.
        // Accepted, it would have the reader take values from the records that follow.
        QTest::newRow("columns longer than the record")
            << patched(10, QByteArray("\x05\0", 2)) << "columns need";
        // The second descriptor starts at 64 and its first 11 bytes are the name. The next case
        // changes byte 11 of the first descriptor, which holds the type letter.
        QTest::newRow("column without a name") << patched(64, QByteArray(11, '\0')) << "no name";
        QTest::newRow("type byte not a letter") << patched(32 + 11, QByteArray("\x01")) << "type byte";
        QTest::newRow("dBase II") << patched(0, QByteArray("\x02")) << "dBase II";
    }
    void damagedFilesGiveAClearErrorNamingTheFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Stricat.dbf"));
        test::writeBytes(path, bytes);
        // The file is read from disk first and then from memory, where the path is passed in only
        // as a name. Both must give the same reason and a message that starts with it.
        for (int inMemory = 0; inMemory < 2; ++inMemory) {
            try {
                DbfTable t = inMemory ? DbfTable::fromBytes(bytes, path) : DbfTable::open(path);
                // The rows are read inside the try block too, so damage that is noticed only while
                // reading still counts as refused.
                test::liveRows(t);
                QFAIL("a damaged file was accepted");
            } catch (const dbf::Error& e) {
                QCOMPARE(e.reason(), dbf::Error::Reason::BadFile);
                QVERIFY2(e.message().startsWith(path + QStringLiteral(": ")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            }
        }
    }

    void exclusiveUseIsRefusedWhileOpenInThisProgramToo() {
        QTemporaryDir dir;
        const QString path = makeSample(dir);
        DbfTable reader = DbfTable::open(path);
        {
            // On POSIX systems, closing any handle of a file can drop the locks the same process
            // holds on it through other handles. Without care for this, the end of this block
            // would silently unlock the table that the reader still has open.
            DbfTable second = DbfTable::open(path); // closing another open keeps the first one's lock
        }
        try {
            DbfTable::packFile(path);
            QFAIL("pack while the table is open");
        } catch (const dbf::Error& e) {
            // The reason tells a file in use from a damaged one, so callers can ask the user to
            // close the table and try again.
            QCOMPARE(e.reason(), dbf::Error::Reason::InUse);
        }
        reader.close();
        QCOMPARE(DbfTable::packFile(path), qint64(0));
        // No one else has the table open at this point. It is refused because of its mode alone,
        // since packing replaces the file.
        QVERIFY_THROWS_EXCEPTION(dbf::Error, DbfTable::open(path).pack()); // needs exclusive mode
    }
};

// The tests run without a graphical session, as they need only the core application object.
QTEST_GUILESS_MAIN(DbfTableTest)
#include "DbfTableTest.moc"
