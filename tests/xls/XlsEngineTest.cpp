// The workbook engine against files of other writers and against independent readers.

#include "support/Oracles.h"
#include "support/OutsideProgram.h"

#include "reports/xls/Biff.h"
#include "reports/xls/CompoundFile.h"
#include "reports/xls/TExpXLSOLE.h"
#include "reports/xls/Workbook.h"
#include "reports/xls/XlsError.h"
#include "reports/xls/XlsxPackage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using namespace fx::xls;

namespace {

// Checks the workbook engine in both formats, the binary .xls and the zipped .xlsx. Most tests
// load a fixture or build a file in memory, edit it or leave it as it is, save it, and compare the
// result with what the engine, xlrd, Gnumeric or LibreOffice read from it. The helpers reduce a
// workbook to lists that can be compared: one line per cell, or the records that a save has to
// carry over. Damaged input and impossible edits are expected to end in an XlsError with a message
// for the user. Sheets, rows and columns count from 0 in the engine, while several data tables use
// the row numbers seen on screen.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 9000 letters, the cycle a to j, at one byte each: more than the 8224 data bytes a BIFF8 record
// may hold, so the text has to run on into a CONTINUE record. The pattern shows lost or repeated
// characters at a joint.
QString longAscii() {
    QString s;
    for (int i = 0; i < 9000; ++i)
        s += QChar('a' + i % 10);
    return s;
}

// 3000 times three letters plus "end" makes 9003 characters. The letters ș and ț lie outside
// Latin-1, so the text needs 16 bits per character, about 18 KB, and crosses more than one record
// boundary.
QString longWide() {
    return QStringLiteral("ășț").repeated(3000) + QStringLiteral("end");
}

// No default branch, so a compiler that checks switches can point at an enumerator added later.
// The words are the ones used in the data tables and in engineDump.
QString typeName(CellType t) {
    switch (t) {
    case CellType::Blank:
        return QStringLiteral("blank");
    case CellType::Number:
        return QStringLiteral("number");
    case CellType::Text:
        return QStringLiteral("text");
    case CellType::Bool:
        return QStringLiteral("bool");
    case CellType::Error:
        return QStringLiteral("error");
    case CellType::Formula:
        return QStringLiteral("formula");
    }
    return {};
}

// Every cell as the engine reads it: "sheet row col type text formula".
QStringList engineDump(const Workbook& book) {
    // The format index is not part of a line, so equal dumps speak for values and formulas but not
    // for formats. The last arg() call takes three texts at once, which keeps a "%5" inside a cell
    // text from being taken as a place to fill.
    QStringList out;
    for (int s = 0; s < book.sheetCount(); ++s)
        for (const auto& [row, r] : book.sheet(s).rows())
            for (const auto& [col, c] : r.cells)
                out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                           .arg(s)
                           .arg(row)
                           .arg(col)
                           .arg(typeName(c.type), book.sheet(s).text(row, col),
                                book.formulaText(s, row, col));
    return out;
}

// The records of a workbook stream that the engine keeps as they are (everything it rebuilds
// or interprets left out), substream by substream.
QList<QPair<quint16, QByteArray>> keptRecords(const QByteArray& file) {
    // These records are compared by their meaning through engineDump instead, since a save may lay
    // them out differently: a number can move between RK and NUMBER, for instance. BOF and EOF are
    // not listed, so the borders of the substreams are compared too.
    static const QSet<quint16> rebuilt = {
        rid::Index,    rid::DbCell,     rid::Dimensions, rid::ExtSst,  rid::Sst,
        rid::Continue, rid::Row,        rid::Blank,      rid::Number,  rid::Rk,
        rid::MulRk,    rid::MulBlank,   rid::LabelSst,   rid::Label,   rid::RString,
        rid::BoolErr,  rid::Formula,    rid::String,     rid::ShrFmla, rid::Array,
        rid::Table,    rid::BoundSheet, rid::MergeCells, rid::ColInfo, rid::Uncalced};
    const CompoundFile cfb = CompoundFile::parse(file);
    // The stream has to exist under this name; the result of find() is used unchecked, which holds
    // for the BIFF8 files listed in kFixtures.
    const QByteArray stream = cfb.find(QStringLiteral("Workbook"))->data;
    QList<QPair<quint16, QByteArray>> out;
    RecordReader rr(stream, 0);
    // A workbook stream is a row of substreams, the globals first and then the sheets, each opened
    // by a BOF. Anything else at this point, such as the end of the data, ends the walk.
    while (rr.peekSid() == rid::Bof) {
        // Charts nest a BOF and EOF pair inside a sheet, so the first EOF need not close the
        // sheet. The depth runs 1, 2, 1, 0 for a sheet with one chart, and the inner loop stops at
        // 0.
        int depth = 0;
        do {
            const Record r = rr.next();
            if (r.sid == rid::Bof) ++depth;
            if (r.sid == rid::Eof) --depth;
            if (!rebuilt.contains(r.sid)) out.append({r.sid, r.data});
        } while (depth > 0);
    }
    return out;
}

// Both tests of unchanged saving run over this list, so a file added here must also be readable by
// xlrd and LibreOffice and must not need a password.
const QStringList kFixtures = {QStringLiteral("xlwt_mixed.xls"),      QStringLiteral("lo_features.xls"),
                               QStringLiteral("lo_small.xls"),        QStringLiteral("xlwt_insert.xls"),
                               QStringLiteral("filler_template.xls"), QStringLiteral("xlwt_calc.xls"),
                               QStringLiteral("xlwt_rich.xls")};

} // namespace

// No state is shared between the slots: each loads its own workbook and, where it writes files,
// makes its own temporary folder. Slots ending in _data supply the rows for the slot of the same
// name.
class XlsEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsCellsOfOtherWriters_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formula");
        // In the rows below the sheet counts from 0 but row and column from 1, as on screen. An
        // empty text means that the text is not compared; an empty formula means that the cell
        // must have none.
        const QString x = QStringLiteral("xlwt_mixed.xls"), lo = QStringLiteral("lo_features.xls");
        // The same text is also expected on another sheet further down. Texts live in one table
        // for the whole workbook, so both cells have to resolve to it however it was split.
        QTest::newRow("xlwt long 8-bit text over CONTINUE")
            << x << 0 << 7 << 1 << "text" << longAscii() << "";
        QTest::newRow("xlwt long 16-bit text over CONTINUE")
            << x << 0 << 8 << 1 << "text" << longWide() << "";
        QTest::newRow("xlwt long text on another sheet") << x << 1 << 2 << 2 << "text" << longAscii() << "";
        QTest::newRow("xlwt Romanian letters")
            << x << 0 << 4 << 1 << "text" << QStringLiteral("Ștefan Țăran") << "";
        // RK packs a number into 30 bits plus two flags, one for an integer and one for a division
        // by 100. Integer, fraction and negative value are read here through different flags or
        // the sign.
        QTest::newRow("xlwt RK integer") << x << 0 << 2 << 2 << "number"
                                         << "10"
                                         << "";
        QTest::newRow("xlwt RK fraction") << x << 0 << 3 << 2 << "number"
                                          << "2.5"
                                          << "";
        QTest::newRow("xlwt RK negative") << x << 0 << 4 << 2 << "number"
                                          << "-7"
                                          << "";
        QTest::newRow("xlwt large integer") << x << 0 << 5 << 2 << "number"
                                            << "123456789"
                                            << "";
        QTest::newRow("xlwt NUMBER 0.1") << x << 0 << 13 << 1 << "number"
                                         << "0.1"
                                         << "";
        QTest::newRow("xlwt NUMBER 1e100") << x << 0 << 13 << 2 << "number"
                                           << "1e+100"
                                           << "";
        QTest::newRow("xlwt boolean") << x << 0 << 11 << 1 << "bool"
                                      << "TRUE"
                                      << "";
        // xlwt stored a date, but in the file it is a plain number with a date format: day 45245
        // is 15 November 2023.
        QTest::newRow("xlwt date as day number") << x << 0 << 12 << 1 << "number"
                                                 << "45245"
                                                 << "";
        // The empty text leaves the stored result out of the comparison; the check is on the
        // formula alone.
        QTest::newRow("xlwt formula") << x << 0 << 6 << 2 << "formula"
                                      << ""
                                      << "SUM(B2:B5)";
        QTest::newRow("xlwt 3-D formula") << x << 1 << 1 << 2 << "formula"
                                          << ""
                                          << "Date!B2+SUM(Date!B1:B2)";
        // A shared formula is stored once with relative offsets, and each cell has to shift it to
        // its own place: A1*2 on the first row reads A7*2 on row 7. The results agree with a
        // column A that holds the row number.
        QTest::newRow("LibreOffice shared formula, first cell") << lo << 0 << 1 << 2 << "formula"
                                                                << "2"
                                                                << "A1*2";
        QTest::newRow("LibreOffice shared formula, inside") << lo << 0 << 7 << 2 << "formula"
                                                            << "14"
                                                            << "A7*2";
        QTest::newRow("LibreOffice shared formula, last") << lo << 0 << 40 << 3 << "formula"
                                                          << "41"
                                                          << "A40+Lista!$A$1";
        QTest::newRow("LibreOffice merged cell text") << lo << 0 << 2 << 4 << "text"
                                                      << "Unite"
                                                      << "";
        // The sum checks the shared formulas from another sheet: twice the numbers 1 to 40 is 2 *
        // 820 = 1640.
        QTest::newRow("LibreOffice other sheet") << lo << 1 << 1 << 2 << "formula"
                                                 << "1640"
                                                 << "SUM(Lista!B1:B40)";
        // One array formula covers two cells. Both give the same text in braces, but each has its
        // own result, 10 and 20.
        QTest::newRow("LibreOffice array formula, first cell") << lo << 1 << 3 << 2 << "formula"
                                                               << "10"
                                                               << "{Lista!A1:A2*10}";
        QTest::newRow("LibreOffice array formula, second cell") << lo << 1 << 4 << 2 << "formula"
                                                                << "20"
                                                                << "{Lista!A1:A2*10}";
        // A stream shorter than 4096 bytes lies in the mini stream, in blocks of 64 bytes with an
        // allocation table of their own, so this file takes another path through the compound file
        // reader.
        QTest::newRow("LibreOffice workbook in the mini stream")
            << QStringLiteral("lo_small.xls") << 0 << 1 << 2 << "number"
            << "1.5"
            << "";
    }
    void readsCellsOfOtherWriters() {
        QFETCH(QString, file);
        QFETCH(int, sheet);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, formula);
        const Workbook book = Workbook::load(oracle::fixture(file));
        const Cell* c = book.sheet(sheet).cell(row - 1, col - 1);
        // Checked before the cell is used: a cell the engine did not read fails here with its row
        // name and does not crash the run.
        QVERIFY(c);
        QCOMPARE(typeName(c->type), type);
        if (!text.isEmpty()) QCOMPARE(book.sheet(sheet).text(row - 1, col - 1), text);
        // Compared for every row, so a plain value that was wrongly read as a formula is noticed
        // too.
        QCOMPARE(book.formulaText(sheet, row - 1, col - 1), formula);
    }

    void readsLongLibreOfficeText() {
        const Workbook book = Workbook::load(oracle::fixture(QStringLiteral("lo_features.xls")));
        const QString t = book.sheet(0).text(0, 3);
        // Nine characters and then 12000 letters. The first part needs 16 bits per character while
        // the letters alone would fit in 8, and a continued text states its width anew in each
        // CONTINUE record, so the reader may not assume one width throughout.
        QString expected = QStringLiteral("Lung ășț ");
        for (int i = 0; i < 12000; ++i)
            expected += QChar('a' + i % 26);
        QCOMPARE(t, expected);
    }

    void modelHasSheetsMergesWidthsAndHeights() {
        const Workbook x = Workbook::load(oracle::fixture(QStringLiteral("xlwt_mixed.xls")));
        QCOMPARE(x.sheetCount(), 3);
        QCOMPARE(x.sheet(2).name(), QStringLiteral("Al treilea"));
        // The sheet is called "Totaluri"; it must be found in another case as well, as Excel
        // treats sheet names.
        QCOMPARE(x.sheetIndex(QStringLiteral("totaluri")), 1);
        // A range lists first row, last row, first column and last column, both ends included:
        // this one is A9:C10.
        QVERIFY(x.sheet(0).merges().contains(Range{8, 9, 0, 2}));
        QVERIFY(x.sheet(2).merges().contains(Range{4, 4, 1, 3}));
        // Column widths are kept in 1/256 of a character, so 30 characters are 7680. Row heights
        // are in twentieths of a point, so the 600 below is 30 points.
        QCOMPARE(x.sheet(0).columnWidth(0), std::optional<int>(256 * 30));
        QCOMPARE(x.sheet(0).rowHeight(3), 600);
        // The used range is the smallest rectangle around the cells, here B3:D5, and need not
        // begin at the first row or column.
        QCOMPARE(x.sheet(2).usedRange(), std::optional<Range>(Range{2, 4, 1, 3}));
        const Workbook lo = Workbook::load(oracle::fixture(QStringLiteral("lo_features.xls")));
        QVERIFY(lo.sheet(0).merges().contains(Range{1, 2, 3, 4}));
    }

    // Saving without edits rewrites only what the engine builds itself (cells, shared strings,
    // indexes); every other record comes back byte for byte and in its place.
    void unchangedSaveKeepsEveryOtherRecord_data() {
        QTest::addColumn<QString>("file");
        for (const QString& f : kFixtures)
            QTest::newRow(qPrintable(f)) << f;
    }
    void unchangedSaveKeepsEveryOtherRecord() {
        QFETCH(QString, file);
        const QByteArray original = readAll(oracle::fixture(file));
        // The round trip stays in memory, so a difference comes from reading or writing the
        // workbook and not from the file system.
        const QByteArray saved = Workbook::fromBytes(original).toBytes();
        // The list keeps the order of the records, so one that was moved fails as surely as one
        // that was changed.
        QCOMPARE(keptRecords(saved), keptRecords(original));
        // Covers what keptRecords leaves out: cells and shared texts may be encoded differently,
        // but must read the same.
        QCOMPARE(engineDump(Workbook::fromBytes(saved)), engineDump(Workbook::fromBytes(original)));
    }

    // xlrd and LibreOffice read the saved copies as they read the originals, and LibreOffice's own
    // re-save of our copy reads back the same in the engine.
    void savedWorkbooksReadTheSameInOtherReaders() {
        QTemporaryDir dir;
        QStringList originals, saved;
        for (const QString& f : kFixtures) {
            // Originals and saved copies are collected in the same order, which lets the loops
            // below pair them by index.
            originals << oracle::fixture(f);
            const QString out = dir.filePath(f);
            Workbook::load(oracle::fixture(f)).save(out);
            saved << out;
            QString error;
            // The dump also holds the format index of each cell, so this comparison covers the
            // formats that engineDump does not show.
            const QStringList before = oracle::xlrdDump(oracle::fixture(f), &error);
            QVERIFY2(error.isEmpty(), qPrintable(f + QStringLiteral(": ") + error));
            const QStringList after = oracle::xlrdDump(out, &error);
            QVERIFY2(error.isEmpty(), qPrintable(f + QStringLiteral(" saved: ") + error));
            QCOMPARE(after, before);
        }
        if (const auto warnings = oracle::gnumericWarnings(saved))
            for (int i = 0; i < saved.size(); ++i)
                QVERIFY2(warnings->at(i).isEmpty(), qPrintable(saved[i] + warnings->at(i)));
        // Both lists go through in a single call and come back keyed by path, which avoids
        // converting each file on its own.
        const auto csv = oracle::libreOfficeCsv(originals + saved);
        for (int i = 0; i < originals.size(); ++i) {
            // Without this check a pair of failed conversions would compare equal, empty against
            // empty.
            QVERIFY2(!csv.value(originals[i]).isEmpty(), qPrintable(originals[i]));
            QCOMPARE(csv.value(saved[i]), csv.value(originals[i]));
        }
        // LibreOffice writes the copies again as .xls, which gives the engine the same content in
        // the records of another writer.
        const QStringList resaved = oracle::libreOfficeConvert(saved, QStringLiteral("xls:MS Excel 97"),
                                                               dir.filePath(QStringLiteral("lo")));
        for (int i = 0; i < saved.size(); ++i) {
            QVERIFY2(!resaved[i].isEmpty(), qPrintable(saved[i]));
            const Workbook ours = Workbook::load(saved[i]), theirs = Workbook::load(resaved[i]);
            QCOMPARE(theirs.sheetCount(), ours.sheetCount());
            // Formulas are left out because LibreOffice may store a result of its own, and blank
            // cells because another writer need not keep them. Numbers, texts, booleans and errors
            // must read the same.
            for (int s = 0; s < ours.sheetCount(); ++s)
                for (const auto& [row, r] : ours.sheet(s).rows())
                    for (const auto& [col, c] : r.cells)
                        if (c.type != CellType::Blank && c.type != CellType::Formula)
                            QCOMPARE(theirs.sheet(s).text(row, col), ours.sheet(s).text(row, col));
        }
    }

    void badInputGivesClearError_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray good = readAll(oracle::fixture(QStringLiteral("xlwt_mixed.xls")));
        const QByteArray small = readAll(oracle::fixture(QStringLiteral("lo_small.xls")));
        QTest::newRow("empty") << QByteArray() << "nu este un registru Excel 97-2003";
        // 1040 bytes, longer than the 512 bytes of a compound file header, so the refusal has to
        // come from the missing signature and not from the length.
        QTest::newRow("garbage") << QByteArray("this is no workbook at all").repeated(40)
                                 << "nu este un registru Excel 97-2003";
        // The zip signature has a message of its own that names .xlsx, so a user who picked the
        // wrong kind of file learns why it is refused.
        QTest::newRow("an xlsx package") << QByteArray("PK\x03\x04 rest of a zip") << ".xlsx";
        // The three cuts stop at different depths: right after the header, inside the area of the
        // allocation tables, and within the data of the workbook stream.
        QTest::newRow("header only") << good.left(512) << "deteriorat";
        QTest::newRow("cut inside the FAT's reach") << good.left(5000) << "deteriorat";
        QTest::newRow("cut inside the workbook stream") << good.left(20000) << "deteriorat";
        QTest::newRow("cut in the mini stream file") << small.left(3000) << "deteriorat";
        QByteArray loop = good;
        // the first FAT entry points at itself: the chain of sector 0 never ends
        const int fat0 = 512 * (1 + int(rd32(good, 76)));
        wr32(loop, fat0, 0);
        QTest::newRow("chain loop") << loop << "deteriorat";
        QByteArray badStream = good;
        // Offset 512 is the first sector, where the workbook stream begins in this file. The
        // record type, a BOF, stays valid, but its length becomes 0xFFFF, or 65535 bytes.
        badStream.replace(512, 4, QByteArray("\x09\x08\xFF\xFF", 4)); // the first record runs past the end
        // The empty message matches whatever is reported; the test still asks for an XlsError
        // whose text ends in a full stop.
        QTest::newRow("record past the end") << badStream << "";
        QTest::newRow("password") << readAll(oracle::fixture(QStringLiteral("password.xls")))
                                  << "protejat cu parola";
    }
    void badInputGivesClearError() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            Workbook::fromBytes(bytes);
            // Reached only when the damaged bytes were read without an error. QFAIL records the
            // failure and returns, so the catch below is not involved.
            QFAIL("the damaged file was accepted");
        } catch (const XlsError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // The message is shown to the user as it stands, so it must be a whole sentence.
            QVERIFY(e.message().endsWith(QLatin1Char('.')));
        }
    }

    // Streams big and small (mini stream), storages and enough sectors for DIFAT sectors come back
    // whole from our reader and from xlrd's compound-file reader.
    void compoundFileRoundTrip() {
        CompoundFile cfb;
        // i * 7 alone repeats every 256 bytes and would make all 512-byte sectors alike. The slow
        // term i / 251 makes neighbouring sectors differ, so sectors put back in the wrong order
        // change the content.
        auto stream = [](const QString& name, int size, char seed) {
            CfbEntry e;
            e.name = name;
            e.type = CfbEntry::Stream;
            e.data.resize(size);
            for (int i = 0; i < size; ++i)
                e.data[i] = char(seed + i * 7 + i / 251);
            return e;
        };
        // 9 MiB are 18432 sectors of 512 bytes. A FAT sector covers 128 of them, so 144 are
        // needed, more than the 109 the header can list, and the rest has to go into DIFAT
        // sectors. The small streams try the mini stream, its limit of 4096 bytes and a stream
        // without data.
        cfb.root().children = {stream(QStringLiteral("Workbook"), 9 * 1024 * 1024, 1),
                               stream(QStringLiteral("\005SummaryInformation"), 300, 2),
                               stream(QStringLiteral("Exactly4096"), 4096, 3),
                               stream(QStringLiteral("Empty"), 0, 4)};
        // A storage is a folder inside the file. Its streams are small, so they share the mini
        // stream with those of the root.
        CfbEntry storage;
        storage.name = QStringLiteral("MBD0001");
        storage.type = CfbEntry::Storage;
        storage.children = {stream(QStringLiteral("Contents"), 100, 5),
                            stream(QStringLiteral("\001Ole"), 20, 6)};
        cfb.root().children.append(storage);
        const QByteArray bytes = cfb.serialize();
        // Offset 72 of the header is the number of DIFAT sectors. If it were 0, the big stream
        // would no longer test what it was made for.
        QVERIFY(rd32(bytes, 72) > 0); // DIFAT sectors were needed

        const CompoundFile back = CompoundFile::parse(bytes);
        QCOMPARE(back.root().children.size(), 5);
        for (const CfbEntry& e : cfb.root().children) {
            // Entries are looked up by name, not by position, because the directory is stored in
            // an order of its own and may come back rearranged.
            const CfbEntry* b = back.find(e.name);
            QVERIFY2(b, qPrintable(e.name));
            QCOMPARE(b->type, e.type);
            QCOMPARE(b->data, e.data);
            QCOMPARE(b->children.size(), e.children.size());
            for (int i = 0; i < e.children.size(); ++i) {
                const auto it = std::find_if(b->children.begin(), b->children.end(),
                                             [&](const CfbEntry& c) { return c.name == e.children[i].name; });
                QVERIFY(it != b->children.end());
                QCOMPARE(it->data, e.children[i].data);
            }
        }

        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("c.cfb")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QProcess p;
        // xlrd's own reader of compound files prints name, length and MD5 for each stream. The
        // control character in front of a name is stripped, so that the output is plain text.
        fx::test::startOutside(
            p, qEnvironmentVariable("FORNIXA_PYTHON", QStringLiteral("/usr/bin/python3")),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import sys,hashlib,xlrd.compdoc as c\n"
                 "d=c.CompDoc(open(sys.argv[1],'rb').read(),logfile=sys.stderr)\n"
                 "for n in ['Workbook','\\x05SummaryInformation','Exactly4096']:\n"
                 "  s=d.get_named_stream(n); print(n.strip('\\x05'),len(s),hashlib.md5(s).hexdigest())\n"),
             f.fileName()});
        QVERIFY(p.waitForFinished(60000));
        // The reader's log goes to standard error, so a mere warning about the structure fails the
        // test as well.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        const QList<QByteArray> datas = {cfb.root().children[0].data, cfb.root().children[1].data,
                                         cfb.root().children[2].data};
        // The script prints in the order of its list of names, which is the order of datas.
        // Comparing length and hash saves sending 9 MiB through the pipe.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(
                lines[i].endsWith(
                    QString::number(datas[i].size()) + QLatin1Char(' ') +
                    QString::fromLatin1(QCryptographicHash::hash(datas[i], QCryptographicHash::Md5).toHex())),
                qPrintable(lines[i]));
    }

    // Rows inserted at the data row (row 2) or below it (row 3), three of them; the formulas of
    // column D start at row 10 and move down with the insertion.
    void insertMovesReferences_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("formula");
        // Inserting at the data row puts the copies above it and pushes the row itself from 2 to
        // 5. A single reference follows it, B2 to B5, and a range that ends there grows:
        // SUM(B1:B2) becomes SUM(B1:B5).
        const QStringList atData = {"B5*2",       "$B$5+B$5+$B5", "SUM(B1:B5)", "SUM(B5:B5)",
                                    "SUM(B5:B6)", "B6",           "SUM(B1:B1)", "IF(B5>0,SUM(B1:B5),0)"};
        // Inserting at row 3 leaves the data row where it is, so references to B2 stay, as does
        // SUM(B1:B2). What lies at or below row 3 moves, B3 to B6, and SUM(B2:B3) is stretched
        // over the new rows to SUM(B2:B6).
        const QStringList belowAll = {"B2*2",       "$B$2+B$2+$B2", "SUM(B1:B2)", "SUM(B2:B2)",
                                      "SUM(B2:B6)", "B6",           "SUM(B1:B1)", "IF(B2>0,SUM(B1:B2),0)"};
        // The formulas as the fixture holds them, used for the names of the test rows. The three
        // lists run side by side, entry i of each belonging to the same cell.
        const QStringList source = {"B2*2",       "$B$2+B$2+$B2", "SUM(B1:B2)", "SUM(B2:B2)",
                                    "SUM(B2:B3)", "B3",           "SUM(B1:B1)", "IF(B2>0,SUM(B1:B2),0)"};
        for (int i = 0; i < atData.size(); ++i) {
            QTest::newRow(qPrintable(QStringLiteral("at the data row: ") + source[i]))
                << 2 << 13 + i << atData[i];
            QTest::newRow(qPrintable(QStringLiteral("below it: ") + source[i])) << 3 << 13 + i << belowAll[i];
        }
    }
    void insertMovesReferences() {
        QFETCH(int, at);
        QFETCH(int, row);
        QFETCH(QString, formula);
        Workbook book = Workbook::load(oracle::fixture(QStringLiteral("xlwt_insert.xls")));
        // The arguments are the sheet, the row counted from 0 at which the copies go in, and how
        // many. The row at that place is the one copied.
        book.insertRowCopies(0, at - 1, 3);
        QCOMPARE(book.formulaText(0, row - 1, 3), formula);
    }

    void insertCopiesTheDataRow() {
        Workbook book = Workbook::load(oracle::fixture(QStringLiteral("xlwt_insert.xls")));
        book.insertRowCopies(0, 1, 3);
        const Sheet& s = book.sheet(0);
        // Indexes 1 to 4 are sheet rows 2 to 5, the three copies and the original below them. All
        // four must look alike, and each formula has to refer to its own row: C3 holds B3*2, not
        // B2*2.
        for (int r = 1; r <= 4; ++r) {
            QCOMPARE(book.formulaText(0, r, 2), QStringLiteral("B%1*2").arg(r + 1));
            QCOMPARE(s.text(r, 4), QStringLiteral("unit"));
            // The merge E:F of the data row is repeated for every copy; without this step of the
            // insertion the new rows would show two separate cells.
            QVERIFY(s.merges().contains(Range{r, r, 4, 5}));
            QCOMPARE(s.rowHeight(r), 500);
        }
        QCOMPARE(s.text(4, 1), QStringLiteral("2")); // the data row's own value moved to the last copy
        QCOMPARE(s.text(5, 1), QStringLiteral("3"));
        // The row after the data row keeps its own height of 255; the 500 of the data row goes no
        // further than the copies.
        QCOMPARE(s.rowHeight(5), 255);
        // other sheets: 3-D references follow, 2-D ones point at their own sheet and stay
        QCOMPARE(book.formulaText(1, 0, 0), QStringLiteral("Date!B5+SUM(Date!B1:B5)"));
        QCOMPARE(book.formulaText(1, 1, 0), QStringLiteral("B2"));
    }

    // Texts with formatting runs keep them through the row copies and a save, and stay apart from
    // the same text without runs: in the engine and in xlrd.
    void richTextsKeepTheirRuns() {
        Workbook book = Workbook::load(oracle::fixture(QStringLiteral("xlwt_rich.xls")));
        // Taken as a copy before the insertion rearranges the rows. A run is four bytes, the
        // character at which it starts and the font, so 8 bytes are two runs.
        const QByteArray runs = book.sheet(0).cell(1, 0)->runs();
        QCOMPARE(runs.size(), 8);
        // Row 3 holds the same words without runs. A table of shared texts that compared the
        // characters alone would merge the two and give this cell the other's formatting.
        QVERIFY(book.sheet(0).cell(2, 0)->runs().isEmpty());
        // After two copies of row 2 the indexes 1 to 3 are formatted, the plain text has moved
        // from 2 to 4 and the cell that was at 3 is at 5.
        book.insertRowCopies(0, 1, 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rich.xls"));
        book.save(path);
        const Workbook back = Workbook::load(path);
        for (int r = 1; r <= 5; ++r) {
            QCOMPARE(back.sheet(0).text(r, 0), QStringLiteral("Suma totală"));
            QCOMPARE(back.sheet(0).cell(r, 0)->runs(), r == 4 ? QByteArray() : runs);
        }
        QProcess p;
        // xlrd reports formatting runs only when the file is opened with formatting_info. Each run
        // prints as start and font, so the text changes from font 8 to font 9 at its sixth
        // character.
        fx::test::startOutside(
            p, QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, xlrd\n"
                            "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                            "print(' '.join('%d:%s' % (r, s.rich_text_runlist_map[(r, c)])\n"
                            "               for r, c in sorted(s.rich_text_runlist_map)))"),
             path});
        QVERIFY(p.waitForFinished(60000));
        // Row 4 has no entry at all, as a text without runs is not listed.
        QCOMPARE(
            QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QStringLiteral("1:[(0, 8), (5, 9)] 2:[(0, 8), (5, 9)] 3:[(0, 8), (5, 9)] 5:[(0, 8), (5, 9)]"));
    }

    // LibreOffice reads back the rewritten tokens as the same formulas, and recalculates them.
    void insertedRowsReadTheSameInLibreOffice() {
        QTemporaryDir dir;
        Workbook book = Workbook::load(oracle::fixture(QStringLiteral("xlwt_insert.xls")));
        book.insertRowCopies(0, 1, 3);
        const QString out = dir.filePath(QStringLiteral("ins.xls"));
        book.save(out);
        QString error;
        // xlrd has to find cells in the file; its message is shown should the dump come back
        // empty.
        QVERIFY2(!oracle::xlrdDump(out, &error).isEmpty(), qPrintable(error));
        if (const auto warnings = oracle::gnumericWarnings({out})) QCOMPARE(warnings->value(0), QString());
        // The same file is exported twice, with true as formulas and with false as values: the
        // first shows how the rewritten tokens are understood, the second what they compute.
        const auto formulas = oracle::libreOfficeCsv({out}, true).value(out);
        const auto values = oracle::libreOfficeCsv({out}, false).value(out);
        const QStringList lines = formulas.value(QStringLiteral("Date")).split(QLatin1Char('\n'));
        // Gives column D of a row counted from 1. The line is split at every comma, so it suits
        // formulas without one; the IF on row 20 is not asked for here.
        auto d = [&](int row) { return lines.value(row - 1).section(QLatin1Char(','), 3, 3); };
        QCOMPARE(d(13), QStringLiteral("=B5*2"));
        QCOMPARE(d(14), QStringLiteral("=$B$5+B$5+$B5"));
        QCOMPARE(d(15), QStringLiteral("=SUM(B1:B5)"));
        QCOMPARE(d(17), QStringLiteral("=SUM(B5:B6)"));
        QCOMPARE(d(18), QStringLiteral("=B6"));
        // C4 is one of the inserted copies, and LibreOffice must see it refer to its own row.
        QCOMPARE(lines.value(3).section(QLatin1Char(','), 2, 2), QStringLiteral("=B4*2"));
        // LibreOffice writes a sheet reference with a dollar sign and a dot, so this is
        // Date!B5+SUM(Date!B1:B5) in Excel's spelling.
        QCOMPARE(formulas.value(QStringLiteral("Alta")).split(QLatin1Char('\n')).value(0),
                 QStringLiteral("=$Date.B5+SUM($Date.B1:B5)"));
        // the copies carry the data row's value 2: SUM(B1:B5) = 1 + 2 * 4
        const QStringList v = values.value(QStringLiteral("Date")).split(QLatin1Char('\n'));
        // Index 14 is row 15, the sum over B1:B5.
        QCOMPARE(v.value(14).section(QLatin1Char(','), 3, 3), QStringLiteral("9"));
        // The other sheet adds B5 to that sum: 2 + 9 = 11.
        QCOMPARE(values.value(QStringLiteral("Alta")).split(QLatin1Char('\n')).value(0),
                 QStringLiteral("11"));
    }

    // The results the engine stores for edited workbooks are those LibreOffice computes, cell by
    // cell: the operators and the functions of the annexes, and those a town hall adds to its own
    // payment list (today's date, statistics, texts, rounding).
    void recalculatedResultsMatchLibreOffice_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("sheet"); // the one compared; empty: all
        QTest::addColumn<int>("formulas");
        // The number is how many formula cells must be compared. It has to be raised when the
        // fixture gains a formula, and it stops the loop from passing because cells were skipped.
        QTest::newRow("operators and the annexes' functions") << "xlwt_calc.xls" << QString() << 44;
        QTest::newRow("the functions of a town hall's own lists") << "xlwt_functions.xls"
                                                                  << "Functii" << 79;
    }
    void recalculatedResultsMatchLibreOffice() {
        QFETCH(QString, fixture);
        QFETCH(QString, sheet);
        QFETCH(int, formulas);
        QTemporaryDir dir;
        Workbook book = Workbook::load(oracle::fixture(fixture));
        // Results are computed before the save, so the file carries the engine's values and xlrd,
        // which does not calculate, reads exactly those.
        book.recalculate();
        const QString out = dir.filePath(QStringLiteral("calc.xls"));
        book.save(out);
        QString error;
        const QStringList lines = oracle::xlrdDump(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto csv = oracle::libreOfficeCsv({out}).value(out);
        // Error codes as the file stores them, with the text LibreOffice shows for each.
        static const QHash<int, QString> errors = {
            {7, "#DIV/0!"}, {15, "#VALUE!"}, {23, "#REF!"}, {36, "#NUM!"}, {42, "#N/A"}};
        int compared = 0;
        for (const QString& l : lines) {
            const QStringList f = l.split(QLatin1Char('\t'));
            // Cell lines have six fields; the shorter ones describe the workbook, such as the
            // sheet names or the selected sheet.
            if (f.size() < 6) continue;
            const int s = f[0].toInt(), row = f[1].toInt(), col = f[2].toInt();
            if (book.sheet(s).cell(row, col)->type != CellType::Formula) continue;
            // The second fixture also holds a sheet of functions the engine does not compute, so
            // the comparison is held to the one named in the data.
            if (!sheet.isEmpty() && book.sheet(s).name() != sheet) continue;
            const QString theirs = csv.value(book.sheet(s).name())
                                       .split(QLatin1Char('\n'))
                                       .value(row)
                                       .section(QLatin1Char(','), col, col);
            const int type = f[3].toInt();
            const QString value = f[4];
            const QString where = QStringLiteral("%1 row %2: %3 -> ours %4, LibreOffice %5")
                                      .arg(book.sheet(s).name())
                                      .arg(row + 1)
                                      .arg(book.formulaText(s, row, col), value, theirs);
            // where LibreOffice departs from Excel, Excel's result: RANK of a number not in the list
            // is #N/A in Excel, a rank in LibreOffice; MODE of values none of which comes twice is
            // #N/A in Excel, #VALUE! in LibreOffice; a year below 1900 counts from 1900 in Excel
            // (126 is 2026), LibreOffice takes it as it is
            static const QHash<QString, QString> excel = {
                {QStringLiteral("RANK(5,A7:A10)"), QStringLiteral("5\t42")},
                {QStringLiteral("MODE(1,2,3)"), QStringLiteral("5\t42")},
                {QStringLiteral("DATE(126,1,1)"), QStringLiteral("2\t46023.0")}};
            // A listed formula is compared with the fixed result and not with LibreOffice, but it
            // still counts towards the expected number. For the date, 126 + 1900 is 2026, and day
            // 46023 is 1 January 2026.
            if (const auto x = excel.constFind(book.formulaText(s, row, col)); x != excel.constEnd()) {
                QCOMPARE(f[3] + QLatin1Char('\t') + value, *x);
                ++compared;
                continue;
            }
            if (type == 2) {
                // An empty text also converts to 0, so a result LibreOffice did not give would
                // pass for a zero if it were not ruled out here.
                QVERIFY2(qAbs(value.toDouble() - theirs.toDouble()) < 1e-9 && !theirs.isEmpty(),
                         qPrintable(where));
            } else if (type == 1) {
                // The dump shows a text the way Python prints it, between quotes, and these are
                // cut off before comparing.
                QString text = value.mid(1, value.size() - 2);
                // LibreOffice quotes a text holding a comma or a blank at an end
                QString plain = theirs;
                if (plain.startsWith(QLatin1Char('"')) && plain.endsWith(QLatin1Char('"')))
                    plain = plain.mid(1, plain.size() - 2);
                QVERIFY2(text == plain, qPrintable(where));
            } else if (type == 4) {
                // LibreOffice writes a logical result in a General cell as 1 or 0
                const QStringList same =
                    value == QLatin1String("1") ? QStringList{"TRUE", "1"} : QStringList{"FALSE", "0"};
                QVERIFY2(same.contains(theirs), qPrintable(where));
            } else if (type == 5) {
                // LibreOffice writes an error Excel gives one of its codes (FLOOR to a step of 0,
                // LN(0)) as one of its own, "Err:502": an error all the same
                QVERIFY2(errors.value(value.toInt()) == theirs ||
                             (errors.contains(value.toInt()) && theirs.startsWith(QStringLiteral("Err:"))),
                         qPrintable(where));
            } else {
                // Other types are not expected from a formula, so a result left blank ends up here
                // and fails with its place and formula.
                QFAIL(qPrintable(where));
            }
            ++compared;
        }
        // Cells that were passed over would make the count too small, so a formula read as a plain
        // value is noticed here.
        QCOMPARE(compared, formulas);
    }

    // A formula of a function the engine does not compute, and those that take its result, get no
    // result that could be taken for theirs: an error value, and the workbook marked for
    // recalculation; a formula beside them that is computed gets its value.
    void unknownFormulasKeepNoStaleResult() {
        QTemporaryDir dir;
        Workbook book = Workbook::load(oracle::fixture(QStringLiteral("xlwt_functions.xls")));
        const int s = book.sheetIndex(QStringLiteral("Necunoscute"));
        QVERIFY(s >= 0);
        // The edit is on the first sheet, away from the formulas in question: they have to be
        // dealt with although nothing they stand next to was changed.
        book.sheet(0).setNumber(20, 0, 1); // an edit
        book.recalculate();
        const QString out = dir.filePath(QStringLiteral("unknown.xls"));
        book.save(out);
        const Workbook back = Workbook::load(out);
        // Row 0 holds the function that is not computed and row 1 a formula that takes its result,
        // so the error has to be handed on.
        for (int row : {0, 1}) {
            const Cell* c = back.sheet(s).cell(row, 0);
            QCOMPARE(c->result(), Cell::Result::Error);
            QVERIFY(c->flags & 0x0001); // calculated again on opening
        }
        QCOMPARE(back.sheet(s).cell(2, 0)->result(), Cell::Result::Number);
        // The formula on the third row does not depend on the unknown one and keeps a real result,
        // so the error does not spread over the whole sheet.
        QCOMPARE(back.sheet(s).cell(2, 0)->number, 4.0);
        QString error;
        const QStringList cells = oracle::xlrdDump(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // In the file the unknown result is type 5 with code 42, which is #N/A. The sheet number
        // is put into the pattern, and exactly one line may match.
        QVERIFY(cells.filter(QRegularExpression(QStringLiteral("^%1\t0\t0\t5\t42").arg(s))).size() == 1);
    }

    void insertRefusesToPassTheLastRow() {
        Workbook book = Workbook::load(oracle::fixture(QStringLiteral("xlwt_insert.xls")));
        // The number stands on index 65000, so 535 more rows bring it to 65535, the last index of
        // an .xls sheet, and one more would push it off.
        book.sheet(0).setNumber(65000, 0, 1);
        const QStringList before = engineDump(book);
        QVERIFY_THROWS_EXCEPTION(XlsError, book.insertRowCopies(0, 1, 600));
        // The refusal has to come before the first change: a workbook left half moved could still
        // be saved.
        QCOMPARE(engineDump(book), before);
        book.insertRowCopies(0, 1, 535); // exactly up to row 65536
        QCOMPARE(book.sheet(0).text(65535, 0), QStringLiteral("1"));
        // an array formula over two rows cannot be cut
        Workbook lo = Workbook::load(oracle::fixture(QStringLiteral("lo_features.xls")));
        // The array covers rows 3 and 4 of the sheet. Index 3 is its second row, so rows inserted
        // there would tear it apart, and the call is refused.
        QVERIFY_THROWS_EXCEPTION(XlsError, lo.insertRowCopies(1, 3, 2));
        lo.insertRowCopies(1, 4, 2); // below it
        // Inserting right below the array is allowed and leaves its formula as it was.
        QCOMPARE(lo.formulaText(1, 3, 1), QStringLiteral("{Lista!A1:A2*10}"));
        QCOMPARE(book.sheet(0).text(65535, 0), QStringLiteral("1"));
    }

    void writingKeepsTheCellFormat() {
        QTemporaryDir dir;
        Workbook book = Workbook::load(oracle::fixture(QStringLiteral("filler_template.xls")));
        Sheet& s = book.sheet(0);
        const quint16 money = s.cell(4, 3)->xf, bold = s.cell(2, 0)->xf;
        // If the two formats were equal, the checks below could not tell a kept format from a
        // mixed-up one.
        QVERIFY(money != bold);
        s.setNumber(4, 3, 12.5);
        s.setText(2, 0, QStringLiteral("Nr. crt. ș"));
        // Emptying a cell keeps the cell itself with its format, so borders and shading stay; the
        // last check finds it as a blank of type 6.
        s.setBlank(4, 1);
        // Neither row nor cell exists yet. A new cell gets format 15, the default cell format of
        // an .xls file, as the dump shows.
        s.setText(30, 30, QStringLiteral("nou"));
        QCOMPARE(s.cell(4, 3)->xf, money);
        QCOMPARE(s.cell(2, 0)->xf, bold);
        const QString out = dir.filePath(QStringLiteral("w.xls"));
        book.save(out);
        QString error;
        const QStringList lines = oracle::xlrdDump(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The last field of each line is the format index, so value and format are checked
        // together, as another reader sees them.
        QVERIFY(lines.contains(QStringLiteral("0\t4\t3\t2\t12.5\t%1").arg(money)));
        QVERIFY(lines.contains(QStringLiteral("0\t2\t0\t1\t'Nr. crt. ș'\t%1").arg(bold)));
        QVERIFY(lines.contains(QStringLiteral("0\t30\t30\t1\t'nou'\t15")));
        QVERIFY(lines.contains(QStringLiteral("0\t4\t1\t6\t''\t%1").arg(s.cell(4, 1)->xf)));
    }

    void deleteAndSelectSheets() {
        QTemporaryDir dir;
        Workbook book = Workbook::load(oracle::fixture(QStringLiteral("xlwt_mixed.xls")));
        book.deleteSheet(0);
        // Counted after the deletion, when "Al treilea" has moved from index 2 to 1. Before it, 1
        // would have meant "Totaluri".
        book.setActiveSheet(1);
        QCOMPARE(book.sheetCount(), 2);
        const QString out = dir.filePath(QStringLiteral("d.xls"));
        book.save(out);
        QString error;
        const QStringList lines = oracle::xlrdDump(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(lines.contains(QStringLiteral("sheets\tTotaluri|Al treilea")));
        if (const auto warnings = oracle::gnumericWarnings({out})) QCOMPARE(warnings->value(0), QString());
        QVERIFY(lines.contains(QStringLiteral("selected\t1")));
        // A second sheet left selected would put the two into a group, and typing into one in
        // Excel would then change both.
        QVERIFY(!lines.contains(QStringLiteral("selected\t0")));
        const auto csv = oracle::libreOfficeCsv({out}).value(out);
        // The keys come in alphabetical order, not in the order of the sheets.
        QCOMPARE(csv.keys(), QStringList({QStringLiteral("Al treilea"), QStringLiteral("Totaluri")}));
        // the formula that pointed at the deleted sheet is an error now
        QVERIFY2(csv.value(QStringLiteral("Totaluri")).startsWith(QStringLiteral("Din Date,#")) ||
                     csv.value(QStringLiteral("Totaluri")).startsWith(QStringLiteral("Din Date,Err")),
                 qPrintable(csv.value(QStringLiteral("Totaluri")).left(40)));
        // A workbook must keep at least one sheet, so deleting the only one is refused. The lambda
        // keeps load and deletion together in the single expression the macro takes.
        QVERIFY_THROWS_EXCEPTION(XlsError, [] {
            Workbook one = Workbook::load(oracle::fixture(QStringLiteral("lo_small.xls")));
            one.deleteSheet(0);
        }());
    }

    // Cells written into an .xlsx package: other readers see the values, the style stays, the
    // totals recalculate, and every entry not edited is copied unchanged.
    void xlsxCellEdits() {
        QTemporaryDir dir;
        const QString in = oracle::fixture(QStringLiteral("xlsx_template.xlsx"));
        XlsxPackage p = XlsxPackage::load(in);
        QCOMPARE(p.sheetCount(), 2);
        QCOMPARE(p.sheetName(1), QStringLiteral("Al doilea"));
        // The characters <, > , & and the quote have a meaning in XML, so the text comes back
        // whole only if it was escaped on writing.
        p.setText(0, 1, 0, QStringLiteral("Ana <ș> & \"co\""));
        p.setNumber(0, 1, 1, 12.25);
        // Row 5 and the cell D5 below show text and number written side by side in one row, the
        // number three columns further on.
        p.setText(0, 4, 0, QStringLiteral("rând nou"));
        p.setNumber(0, 4, 3, 100);
        // The same text a second time, in another cell: both have to read back alike, whichever
        // way the engine stores a repeated text.
        p.setText(0, 5, 0, QStringLiteral("Ana <ș> & \"co\""));
        // An edit on the second sheet, which lies in another entry of the package.
        p.setNumber(1, 0, 2, 7);
        const QString out = dir.filePath(QStringLiteral("o.xlsx"));
        p.save(out);
        QString error;
        const QStringList lines = oracle::xlrdDump(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(lines.contains(QStringLiteral("0\t1\t0\t1\t'Ana <ș> & \"co\"'\tNone")));
        QVERIFY(lines.contains(QStringLiteral("0\t1\t1\t2\t12.25\tNone")));
        QVERIFY(lines.contains(QStringLiteral("0\t4\t0\t1\t'rând nou'\tNone")));
        QVERIFY(lines.contains(QStringLiteral("0\t5\t0\t1\t'Ana <ș> & \"co\"'\tNone")));
        QVERIFY(lines.contains(QStringLiteral("1\t0\t2\t2\t7.0\tNone")));
        const auto csv = oracle::libreOfficeCsv({out}).value(out);
        // The total on row 3 must follow the new numbers. A value kept from the template would
        // show up here, as LibreOffice is reading the saved file.
        QCOMPARE(csv.value(QStringLiteral("Gaz")).split(QLatin1Char('\n')).value(2),
                 QStringLiteral("Total,112.25,,"));

        int err = 0;
        zip_t* a = zip_open(QFile::encodeName(in).constData(), ZIP_RDONLY, &err);
        zip_t* b = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &err);
        QVERIFY(a && b);
        // Gives the unpacked content of an entry, whose size comes from zip_stat. An absent entry
        // gives the word "missing", so the comparison with real content fails instead of reading
        // through a null handle.
        auto entry = [](zip_t* z, const char* name) {
            zip_stat_t st;
            if (zip_stat(z, name, 0, &st) != 0) return QByteArray("missing");
            QByteArray d(qsizetype(st.size), '\0');
            zip_file_t* f = zip_fopen(z, name, 0);
            zip_fread(f, d.data(), st.size);
            zip_fclose(f);
            return d;
        };
        // Equal counts, together with the loop over the original's names, mean that no entry was
        // dropped and none was added.
        QCOMPARE(zip_get_num_entries(b, 0), zip_get_num_entries(a, 0));
        for (zip_int64_t i = 0; i < zip_get_num_entries(a, 0); ++i) {
            const char* name = zip_get_name(a, zip_uint64_t(i), 0);
            const QByteArray before = entry(a, name), after = entry(b, name);
            const QString n = QString::fromUtf8(name);
            // The entries an edit may touch are passed over: the sheets, the shared texts, and the
            // workbook part, which gets the request to recalculate. Everything else must be equal
            // byte for byte once unpacked.
            if (n.startsWith(QLatin1String("xl/worksheets/sheet")) ||
                n == QLatin1String("xl/sharedStrings.xml") || n == QLatin1String("xl/workbook.xml"))
                continue;
            QVERIFY2(before == after, name);
        }
        // the edited cell keeps its style
        const QString sheet = QString::fromUtf8(entry(b, "xl/worksheets/sheet1.xml"));
        const QString orig = QString::fromUtf8(entry(a, "xl/worksheets/sheet1.xml"));
        // The pattern captures the style number of B2, whose value was replaced. It is first tried
        // on the original, because two captures without a match would both be empty and compare
        // equal.
        const QRegularExpression b2(QStringLiteral("<c r=\"B2\"[^>]*s=\"(\\d+)\""));
        QVERIFY(b2.match(orig).hasMatch());
        QCOMPARE(b2.match(sheet).captured(1), b2.match(orig).captured(1));
        // Stored totals are out of date after an edit, and this attribute makes a spreadsheet
        // program compute them on loading.
        QVERIFY(
            QString::fromUtf8(entry(b, "xl/workbook.xml")).contains(QStringLiteral("fullCalcOnLoad=\"1\"")));
        // Both archives were opened for reading, so they are let go without writing anything.
        zip_discard(a);
        zip_discard(b);
    }

    // A template laid out as Excel saves it: a value written over the cell that holds a filled-down
    // formula leaves the cells below it with their own formulas, placeholders are found in shared
    // and rich texts, and the calculation chain that would name a cell holding a value now is gone.
    void xlsxSharedFormulasAndCalculationChain() {
        QTemporaryDir dir;
        fx::TExpXLSOLE f(dir.filePath(QStringLiteral("scratch")));
        QVERIFY(f.OpenTemplate(QStringLiteral(FORNIXA_FIXTURES "/templates/excel_shared.xlsx")));
        f.ReplacePlaceholder(QStringLiteral("[judet]"), QStringLiteral("ALBA"));
        // The other cells of a shared formula refer to its anchor. Writing a value over B1 must
        // therefore first give the formula to a cell that remains, or B2 to B4 would lose theirs.
        f.SetCell(1, 2, 100.0); // B1, the formula's anchor
        f.SetCell(2, 1, 5.0);   // A2
        QVERIFY(f.Finish());
        const QString out = f.outputFileName();
        const auto csv = oracle::libreOfficeCsv({out}).value(out);
        // B2 to B4 still double column A, with the new 5 giving 10 and the old 3 and 4 giving 6
        // and 8. The 124 in C1 is 100 + 10 + 6 + 8. Row 5 shows the mark replaced as a whole cell
        // and within a text.
        QCOMPARE(csv.value(QStringLiteral("Foaie1")).split(QLatin1Char('\n')).mid(0, 5),
                 QStringList({"1,100,124,4", "5,10,,", "3,6,,", "4,8,,", "ALBA,Judetul ALBA,,"}));
        const std::optional<QStringList> warnings = oracle::gnumericWarnings({out});
        if (warnings) QCOMPARE(warnings->value(0), QString());
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &err);
        QVERIFY(z);
        // libzip returns -1 when there is no entry of that name.
        QCOMPARE(zip_name_locate(z, "xl/calcChain.xml", 0), zip_int64_t(-1));
        // Removing the part is not enough: the content types and the workbook's relationships also
        // name it, and an entry for a part that is gone would leave the package inconsistent.
        for (const char* part : {"[Content_Types].xml", "xl/_rels/workbook.xml.rels"}) {
            zip_stat_t st;
            QVERIFY(zip_stat(z, part, 0, &st) == 0);
            QByteArray d(qsizetype(st.size), '\0');
            zip_file_t* e = zip_fopen(z, part, 0);
            zip_fread(e, d.data(), st.size);
            zip_fclose(e);
            QVERIFY2(!d.contains("calcChain"), part);
        }
        zip_discard(z);
    }

    // A damaged package is refused with the clerk's message, never with the program's end: sizes it
    // declares are not trusted, and a cut file is no workbook.
    void damagedXlsxIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = readAll(QStringLiteral(FORNIXA_FIXTURES "/templates/excel_shared.xlsx"));
        // the central directory's and the local header's sizes of every entry set to 4 GiB - 1
        QByteArray huge = good;
        // In a central directory header the unpacked size is at offset 24, in a local header at
        // 22. Both are changed so that they agree, and the step of 4 moves the search past the
        // signature just found.
        for (qsizetype at = 0; (at = huge.indexOf("PK\x01\x02", at)) >= 0; at += 4)
            huge.replace(at + 24, 4, QByteArray(4, '\xFF'));
        for (qsizetype at = 0; (at = huge.indexOf("PK\x03\x04", at)) >= 0; at += 4)
            huge.replace(at + 22, 4, QByteArray(4, '\xFF'));
        QTest::newRow("declared sizes of 4 GiB") << huge;
        // The directory of a zip file is at its end, so the first half has lost it.
        QTest::newRow("cut in half") << good.left(good.size() / 2);
        QByteArray flipped = good;
        for (qsizetype at = 0; (at = flipped.indexOf("PK\x03\x04", at)) >= 0; at += 4) {
            // a few bytes into each entry's packed data, after its header, name and extra field
            const int name = quint8(flipped[at + 26]) | quint8(flipped[at + 27]) << 8;
            const int extra = quint8(flipped[at + 28]) | quint8(flipped[at + 29]) << 8;
            const qsizetype data = at + 30 + name + extra + 3;
            // An exclusive or with a value other than 0 changes the byte in every case. Sizes and
            // directory stay intact, so the damage shows when the entry is unpacked or its
            // checksum is compared.
            flipped[data] = char(flipped[data] ^ 0x5A);
        }
        QTest::newRow("packed data damaged") << flipped;
    }
    void damagedXlsxIsRefused() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.xlsx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        fx::TExpXLSOLE f(dir.filePath(QStringLiteral("scratch")));
        try {
            // The error may come from any of the three calls, because a damaged entry can go
            // unnoticed until it is read. What counts is that the sequence does not reach QFAIL.
            f.OpenTemplate(path);
            f.SetCell(1, 1, 1.0);
            f.Finish();
            QFAIL("the damaged package was accepted");
        } catch (const XlsError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("xlsx")), qPrintable(e.message()));
        }
    }

    // A package without a shared-strings part and with an empty sheet: texts go inline, rows and
    // cells are created in order, the dimension follows.
    void xlsxWithoutSharedStrings() {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("min.xlsx"));
        // The least a package needs: content types, the two relationship parts, the workbook and a
        // sheet. The sheet is called s.xml, so it has to be found through the relationships and
        // not by the usual name.
        const QList<QPair<const char*, QByteArray>> parts = {
            {"[Content_Types].xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/worksheets/s.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
             "</Types>"},
            {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" "
                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                            "officeDocument\" Target=\"xl/workbook.xml\"/>"
                            "</Relationships>"},
            {"xl/workbook.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
             "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"Foaie\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
             "Target=\"worksheets/s.xml\"/>"
             "</Relationships>"},
            {"xl/worksheets/s.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                                    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                    "<dimension ref=\"A1\"/><sheetData/></worksheet>"}};
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(in).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        QVERIFY(z);
        // The last argument of zip_source_buffer is 0, so libzip neither copies nor frees the
        // bytes. They are read when zip_close writes the archive, so parts has to outlive that
        // call.
        for (const auto& [name, data] : parts)
            QVERIFY(zip_file_add(z, name,
                                 zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0),
                                 0) >= 0);
        QVERIFY(zip_close(z) == 0);

        XlsxPackage p = XlsxPackage::load(in);
        // The cells are written out of order, D3 before B1 and A3, on a sheet without rows. The
        // writer has to put rows and cells where they belong, since the format wants both in
        // rising order.
        p.setNumber(0, 2, 3, 1.5);
        p.setText(0, 0, 1, QStringLiteral("sus"));
        p.setText(0, 2, 0, QStringLiteral("stânga"));
        const QString out = dir.filePath(QStringLiteral("out.xlsx"));
        p.save(out);
        QString error;
        const QStringList lines = oracle::xlrdDump(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(lines.contains(QStringLiteral("0\t0\t1\t1\t'sus'\tNone")));
        QVERIFY(lines.contains(QStringLiteral("0\t2\t0\t1\t'stânga'\tNone")));
        QVERIFY(lines.contains(QStringLiteral("0\t2\t3\t2\t1.5\tNone")));
        z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &err);
        zip_file_t* f = zip_fopen(z, "xl/worksheets/s.xml", 0);
        // The buffer is filled with zeros and one byte less is read, which leaves a terminator for
        // fromUtf8. The sheet, with three cells, is far smaller.
        char buf[4096] = {};
        zip_fread(f, buf, sizeof buf - 1);
        zip_fclose(f);
        zip_discard(z);
        const QString sheet = QString::fromUtf8(buf);
        // The dimension grows from A1 to A1:D3, the rectangle around the three cells. Row 1 comes
        // first although it was written second, and its text stands in the cell itself, as there
        // is no table of shared texts.
        QVERIFY2(sheet.contains(QStringLiteral(
                     "<dimension ref=\"A1:D3\"/><sheetData><row r=\"1\"><c r=\"B1\" t=\"inlineStr\">")),
                 qPrintable(sheet));
        // A3 was written after D3 and must still stand before it within the row.
        QVERIFY(sheet.indexOf(QStringLiteral("r=\"A3\"")) < sheet.indexOf(QStringLiteral("r=\"D3\"")));
        // Row 2 is empty but keeps its place, and the lines are as wide as the last used column,
        // D.
        QCOMPARE(oracle::libreOfficeCsv({out}).value(out).value(QStringLiteral("Foaie")),
                 QStringLiteral(",sus,,\n,,,\nstânga,,,1.5\n"));
    }
};

// Builds a main function without a GUI. Tests that call xlrd or LibreOffice start these as
// programs of their own, so they have to be installed where the tests run.
QTEST_GUILESS_MAIN(XlsEngineTest)
#include "XlsEngineTest.moc"
