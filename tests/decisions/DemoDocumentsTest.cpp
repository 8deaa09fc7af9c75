// Every document of the application list made from the demonstration data set the way the clerk
// makes them, then read by LibreOffice (text and PDF, all documents in one run): the documents open,
// hold the names, numbers and dates of their applications, have no placeholder left and keep a
// decision or a referat to one page.

#include "base/Progress.h"
#include "context/AppContext.h"
#include "register/DecisionNumbering.h"
#include "reports/ApplicationDocuments.h"
#include "reports/Decisions.h"
#include "reports/DocumentTexts.h"
#include "reports/Referate.h"
#include "store/DataSetGenerator.h"
#include "store/sql/Database.h"
#include "support/OutsideProgram.h"
#include "support/TestContext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace fx;

namespace {

// What one document must contain, gathered while it is made and checked after the conversion. With
// pagePerRecord set, records[0] belongs to page 1, records[1] to page 2 and so on, and the page
// count is the number of records; pages is then not used. Without it there is a single record
// whose texts may stand anywhere, and pages gives the length.
struct Expected {
    QString file;               // the RTF made
    QList<QStringList> records; // per page (decisions, referate) or for the whole document (papers)
    bool pagePerRecord = true;
    int pages = 0; // papers: the pages of the template's layout
};

// Layout breaks lines where it likes, so a phrase such as "nr. 1001 din 10.12.2026" may arrive
// split over two lines. Line breaks and runs of spaces become one space, and the expected texts
// can be searched as plain phrases.
QString simplified(QString text) {
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text.simplified();
}

// Waits up to two minutes and returns only the standard output. A tool that fails gives empty or
// partial text, which then fails the caller's own comparison.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    fx::test::startOutside(p, program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the number from the "Pages:" line of pdfinfo. Without that line the result is -1, which
// can equal no expected count, so an unreadable PDF fails instead of passing as empty.
int pageCount(const QString& pdf) {
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// The work is done once in initTestCase: number the applications, make the documents, note in
// m_expected what each must hold, and convert them all. Qt Test calls initTestCase before the data
// function, so documentReadsRight_data finds the list filled and gives each document its own row.
// The expected texts are read from the tables by separate queries, not taken from the code that
// makes the documents; their order must match the page order.
class DemoDocumentsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds the documents together with their .txt and .pdf conversions, so base() can find all
    // three by name.
    QString m_out;
    // Must stay after m_dir, whose path it takes when constructed, and before m_ctx, which refers
    // into it. The fixed clock is why 14.12.2026 can be written out in the expected texts.
    test::TestContext m_t{m_dir.path(),
                          nullptr,
                          {.programFolder = {},
                           .tables = test::TestContext::Tables::Demo,
                           .now = QDateTime(QDate(2026, 12, 14), QTime(9, 30))}};
    AppContext& m_ctx = m_t.ctx;
    QList<Expected> m_expected;

    // LibreOffice names its output after the source without the last extension: Stabilire_demo.rtf
    // gives Stabilire_demo.txt and Stabilire_demo.pdf in m_out.
    QString base(const QString& path) const {
        return m_out + QLatin1Char('/') + QFileInfo(path).completeBaseName();
    }

    // The names, numbers and dates each decision of the selection must show.
    void expectDecisions(DecisionStatus status, const DecisionRange& range, const QString& file) {
        const DocumentOutcome o = makeDecisions(m_ctx, status, range, m_out + QLatin1Char('/') + file);
        QVERIFY2(o.ok(), qPrintable(o.message));
        Expected e{o.path, {}};
        QString where = QStringLiteral("LUNACRT = ? AND STATUT = ?");
        QVariantList params{m_ctx.workingMonthCode(), decisionKind(status).status};
        // A range of 0 to 0 stands for the decisions that have no number yet, stored as blank or
        // as "0". Otherwise the text column is cast, so that the limits are compared as numbers
        // and 9 comes before 10.
        if (range.from == 0 && range.to == 0) {
            where += QStringLiteral(" AND TRIM(NR_DISP) IN ('', '0')");
        } else {
            where += QStringLiteral(" AND CAST(NR_DISP AS INTEGER) BETWEEN ? AND ?");
            params << range.from << range.to;
        }
        // The order matters as much as the selection, since the first row is later compared with
        // page 1. NR_DISP sorts as text here; the numbers given out, 1001 to 1150 at most, all
        // have four digits, so text order and number order agree.
        m_ctx.db->forEach(
            QStringLiteral("SELECT SUBSEMN, CNP, NR_DISP, DATADISP, NR_CERE, DATACERE, MOTIVR FROM Cereri "
                           "WHERE ") +
                where + QStringLiteral(" ORDER BY NR_DISP, NR_CERE, NRCRT"),
            params, [&](const sql::Row& r) {
                // A decision not yet numbered prints a row of ten dots in place of the number, and
                // likewise for a missing date.
                const QString nr =
                    r.value(2).toString().isEmpty() ? QStringLiteral("..........") : r.value(2).toString();
                const QString date =
                    r.value(3).isNull() ? QStringLiteral("..........") : docs::dateText(r.value(3));
                // The search compares characters exactly, and these literals mix the comma-below Ț
                // of the heading with the cedilla Ţ and Ş of the names. Retyping them in the other
                // form would break the match.
                QStringList texts{r.value(0).toString(),
                                  "CNP " + r.value(1).toString(),
                                  QStringLiteral("DISPOZIȚIA nr. %1 din %2").arg(nr, date),
                                  docs::wholeNumber(r.value(4)) + "/" + docs::dateText(r.value(5)),
                                  "COMUNA PĂDURENI",
                                  "CONSTANTIN ŢĂRANU",
                                  "MARIA ŞTEFĂNESCU"};
                // Only decisions that end or refuse the aid print the reason from MOTIVR.
                if (status == DecisionStatus::Ceased || status == DecisionStatus::Rejected)
                    texts << r.value(6).toString();
                if (status != DecisionStatus::Rejected) // a rejection takes effect from no date
                    texts << QStringLiteral("data de %1").arg(docs::dateText(range.aidFrom));
                e.records << texts;
                return true;
            });
        QCOMPARE(e.records.size(), o.records);
        // Two empty selections would agree with each other, so at least one record is required for
        // the document to prove anything.
        QVERIFY(o.records > 0);
        m_expected << e;
    }

private Q_SLOTS:
    // The order is fixed: templates before documents, numbering before decisions, and every
    // document before the conversion at the end.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Setting this variable to a folder keeps the documents for reading after the run;
        // otherwise they go into the temporary folder and vanish with it.
        m_out = qEnvironmentVariable("FORNIXA_KEEP_DOCUMENTS");
        if (m_out.isEmpty()) m_out = m_dir.filePath("out");
        QVERIFY(QDir().mkpath(m_out));

        m_ctx.files.writeMachineText("CALESALVARI", "-");
        m_ctx.settings = SettingsRecord::load(m_ctx.files);
        QCOMPARE(m_ctx.workingMonth(), QStringLiteral("12.2026"));
        // The documents are made from templates in the data set, so the missing ones are written
        // first. Finding Stabilire.rtf in the list shows that it really was absent before.
        QVERIFY(m_ctx.dataStore().writeMissingTemplates().contains("Stabilire.rtf"));

        // the first 150 applications numbered from 1001, the rest of the month cleared
        DecisionNumbering n;
        n.from = 1;
        n.to = 150;
        n.start = 1001;
        n.date = QDate(2026, 12, 10);
        // The unnumbered rest is needed below: the ceased decisions are asked for with the range 0
        // to 0.
        n.clearOthers = true;
        NullProgress progress;
        QVERIFY(n.run(*m_ctx.db, m_ctx.workingMonthCode(), progress) > 100);

        const QDate aid(2027, 1, 1);
        // Numbers 1001 to 1012 allow twelve decisions at most, while 1001 to 1150 spans every
        // number that 150 applications starting at 1001 can receive.
        expectDecisions(DecisionStatus::Approved, {1001, 1012, aid}, "Stabilire_demo.rtf");
        expectDecisions(DecisionStatus::Modified, {1001, 1150, aid}, "Modificare_demo.rtf");
        expectDecisions(DecisionStatus::Ceased, {0, 0, aid}, "Incetare_demo.rtf");
        expectDecisions(DecisionStatus::Rejected, {1, 2000, aid}, "Respingere_demo.rtf");

        // referate of the first thirty registration numbers, numbered from 500
        const DocumentOutcome ref = makeReferate(m_ctx, {1, 30, true, 500}, m_out + "/Referat_demo.rtf");
        QVERIFY2(ref.ok(), qPrintable(ref.message));
        Expected re{ref.path, {}};
        // Counted up once per approved application in NR_CERE order: the first gets 500, the next
        // 501. An application of another status within 1 to 30 does not use up a number.
        int number = 500;
        m_ctx.db->forEach(
            "SELECT SUBSEMN, CNP, NR_CERE, DATACERE FROM Cereri WHERE LUNACRT = ? AND STATUT = 'APROBAT' "
            "AND NR_CERE BETWEEN 1 AND 30 ORDER BY NR_CERE",
            {m_ctx.workingMonthCode()}, [&](const sql::Row& r) {
                re.records << QStringList{r.value(0).toString(),
                                          "CNP " + r.value(1).toString(),
                                          QStringLiteral("Nr. %1 din 14.12.2026").arg(number++),
                                          "nr. " + r.value(2).toString() + " din " +
                                              docs::dateText(r.value(3)),
                                          "IOANA MĂRGINEANU",
                                          "VASILE OLARU",
                                          "PRIMĂRIA PĂDURENI"};
                return true;
            });
        QCOMPARE(re.records.size(), ref.records);
        m_expected << re;

        // the papers of the largest household with a partner, children and other adults that every
        // paper has places for
        const QVariant nrcrt = m_ctx.db->scalar(
            "SELECT c.NRCRT FROM Cereri c JOIN Oameni o ON o.NRCRT = c.NRCRT WHERE c.LUNACRT = ? "
            "GROUP BY c.NRCRT HAVING SUM(o.CALITATE = 'copil') <= 4 AND SUM(o.CALITATE = 'adult') <= 4 "
            "ORDER BY SUM(o.CALITATE = 'partener') > 0 DESC, SUM(o.CALITATE = 'copil') > 0 DESC, "
            "SUM(o.CALITATE = 'adult') > 0 DESC, COUNT(*) DESC, c.NRCRT LIMIT 1",
            {m_ctx.workingMonthCode()});
        // In the query above each comparison counts as 1 or 0, so the sums count members: a
        // household with five 'copil' rows is dropped. Having a partner, then a child, then
        // another adult ranks before sheer size, and NRCRT settles ties so that the same household
        // is picked each time.
        QVERIFY(nrcrt.isValid());
        const auto app =
            m_ctx.db->query("SELECT SUBSEMN, CNP, NR_CERE, DATACERE FROM Cereri WHERE NRCRT = ?", {nrcrt});
        // The papers are searched for family name and given name as separate texts, so the
        // applicant's name is split the same way here.
        const docs::SplitName applicant = docs::splitName(app.rows[0][0].toString());
        const QString nrCere = app.rows[0][2].toString();
        const QString dataCere = docs::dateText(app.rows[0][3]);
        QStringList household{applicant.family, applicant.given, app.rows[0][1].toString()};
        m_ctx.db->forEach("SELECT TITULAR, CNP FROM Oameni WHERE NRCRT = ? AND CALITATE <> 'beneficiar'",
                          {nrcrt}, [&](const sql::Row& r) {
                              household << r.value(0).toString() << r.value(1).toString();
                              return true;
                          });
        // Three texts come from the applicant and two from each other member, so nine means at
        // least three more people: 3 + 2 * 3.
        QVERIFY(household.size() >= 9);
        const struct {
            ApplicationPaper paper;
            int pages;
        } papers[] = {
            {ApplicationPaper::Form, 3}, {ApplicationPaper::ShortForm, 1}, {ApplicationPaper::Inquiry, 2}};
        for (const auto& p : papers) {
            // Unlike the decisions, a paper is given no target path; it is saved where the program
            // keeps it and then copied to m_out for the conversion.
            const DocumentOutcome o = makeApplicationDocument(m_ctx, p.paper, nrcrt.toLongLong());
            QVERIFY2(o.ok(), qPrintable(o.message));
            const QString copy = m_out + "/" + QFileInfo(o.path).fileName();
            // QFile::copy does not overwrite, and a kept output folder may still hold the copy
            // from an earlier run.
            QFile::remove(copy);
            QVERIFY(QFile::copy(o.path, copy));
            QStringList texts = household;
            if (p.paper == ApplicationPaper::Inquiry)
                texts << QStringLiteral("cererii nr. %1 din %2").arg(nrCere, dataCere)
                      << "data de 14.12.2026";
            else
                texts << QStringLiteral("Nr. înregistrare %1 din %2").arg(nrCere, dataCere)
                      << "Data: 14.12.2026";
            // A paper is one record spread over several pages, hence the false and the page count
            // of its layout.
            m_expected << Expected{copy, {texts}, false, p.pages};
        }

        QStringList documents;
        for (const Expected& e : m_expected)
            documents << e.file;
        // One start per format converts the whole list, because starting LibreOffice for each
        // document would take far longer.
        for (const QString& filter : {QStringLiteral("txt:Text"), QStringLiteral("pdf")}) {
            QProcess soffice;
            soffice.setProcessChannelMode(QProcess::MergedChannels);
            // A profile of its own keeps the conversion apart from a LibreOffice the user may have
            // open, which could otherwise take over the request.
            fx::test::startOutside(soffice, "soffice",
                                   QStringList{"-env:UserInstallation=file://" + m_dir.filePath("profile"),
                                               "--headless", "--convert-to", filter, "--outdir", m_out} +
                                       documents);
            // The default wait is 30 seconds, too short for a first start with a new profile and
            // the whole list, so ten minutes are allowed.
            QVERIFY2(soffice.waitForFinished(600000), "LibreOffice did not finish");
            QVERIFY2(soffice.exitStatus() == QProcess::NormalExit && soffice.exitCode() == 0,
                     soffice.readAll().constData());
        }
    }

    // The rows carry an index into m_expected and are named after the files, so a failure says
    // which document it was.
    void documentReadsRight_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < m_expected.size(); ++i)
            QTest::newRow(qPrintable(QFileInfo(m_expected[i].file).fileName())) << i;
    }
    // Checks the whole text for leftovers first, then the pages of the PDF, because only the PDF
    // shows where one page ends.
    void documentReadsRight() {
        QFETCH(int, index);
        const Expected& e = m_expected.at(index);
        QFile txt(base(e.file) + ".txt");
        QVERIFY2(txt.open(QIODevice::ReadOnly), qPrintable(txt.fileName()));
        const QString text = simplified(QString::fromUtf8(txt.readAll()));
        // A remaining '[' means a placeholder that was not filled in. The message shows 120
        // characters from 60 before it, enough to recognise the place.
        QVERIFY2(!text.contains('['), qPrintable(text.mid(text.indexOf('[') - 60, 120)));
        QVERIFY(!text.contains("terminoiu"));

        const QString pdf = base(e.file) + ".pdf";
        const int pages = pageCount(pdf);
        // For papers the length must match the layout and each text only has to occur somewhere.
        if (!e.pagePerRecord) {
            QCOMPARE(pages, e.pages);
            for (const QString& s : e.records.first())
                QVERIFY2(text.contains(s), qPrintable(s));
            return;
        }
        // Besides keeping each decision or referat to one page, this equality keeps
        // records.at(page - 1) within bounds in the loop.
        QCOMPARE(pages, e.records.size());
        for (int page = 1; page <= pages; ++page) {
            // The same number as first and last page takes out that page alone, and "-" sends the
            // text to standard output. A name printed on a neighbour's page is therefore not
            // found.
            const QString pageText = simplified(
                run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"}));
            for (const QString& s : e.records.at(page - 1))
                QVERIFY2(pageText.contains(s), qPrintable(QStringLiteral("page %1: %2").arg(page).arg(s)));
        }
    }
};

// No widgets are used and the outside programs run as separate processes, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(DemoDocumentsTest)
#include "DemoDocumentsTest.moc"
