// The program's RTF templates, filled through TRTFReplace the way the documents are made, must open in
// LibreOffice (text and PDF conversion) and read as the clerk expects: every value in its place, the
// Romanian letters right, no placeholder left, a decision or referat a page.

#include "reports/rtf/TRTFReplace.h"
#include "store/ProgramFolders.h"
#include "support/OutsideProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using fx::rtf::TRTFReplace;

namespace {

using Pairs = QList<QPair<QString, QString>>;

// Neighbouring literals are joined before the call, so u("domnului " LONG_NAME) decodes one
// string.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Placeholder values of two applications, in the order the documents add them.
struct Sample {
    const char* key;
    const char* first;
    const char* second;
};

// Decisions: the second application has blanks where the data allow them and texts as long as their
// columns hold (name 32, address and locality 60, reason 80), so that a decision still fits its page.
#define LONG_NAME "ŢĂRANU ION-ALEXANDRU CONSTANTIN"
// These texts are macros so that they can be joined to other literals, and so that the value
// filled in and the text expected in the document are the same characters.
#define LONG_ADDRESS                                                                                         \
    "SAT CIUCANI, STR. PRINCIPALĂ NR. 1234A, BL. C12, SC. B, AP. 56, SAT GHEORGHE DOJA DIN COMUNA RĂCĂCIUNI"
#define LONG_REASON "nu a prezentat actele doveditoare privind veniturile familiei în termenul legal"
// The expected texts in templates() and in savedDecisionsFillAndReadRight() repeat these values
// literally, so a change here needs the same change there. An empty value is not a blank one: the
// second record's empty [NR] and [DATA] come out as ten dots each, which is why "DISPOZIȚIA nr.
// .......... din .........." is expected, while " " is written as it stands.
const Sample kDecision[] = {
    {"[JUDET]", "BACAU", "BACAU"},
    {"[TIPLOC]", "COMUNA", "COMUNA"},
    {"[LOC]", "RĂCĂCIUNI", "RĂCĂCIUNI"},
    {"[NR]", "101", ""},
    {"[DATA]", "15.11.2024", ""},
    {"[DATA01]", "01.12.2024", "01.12.2024"},
    {"[DLUI]", "doamnei", "domnului"},
    {"[NUME]", "ŞTEFĂNESCU ANA-MARIA", LONG_NAME},
    {"[NRCERERE]", "57", "58"},
    {"[DATACERERE]", "04.11.2024", "05.11.2024"},
    {"[NRDATACERE]", "57/04.11.2024", "58/05.11.2024"},
    {"[PRIMAR]", "POPESCU VASILE", "POPESCU VASILE"},
    {"[LOCART]", "comunei ", "comunei "},
    {"[Domiciliu]", "STR. MIHAI EMINESCU NR. 12, RĂCĂCIUNI", LONG_ADDRESS},
    {"[CNP]", "2850315120013", "1790917411179"},
    {"[Motiv]", "venitul net pe membru de familie depăşeşte limita legală", LONG_REASON},
    {"[SECRETAR]", "IONESCU ELENA", "IONESCU ELENA"},
    {"[CONTABIL]", "MUNTEANU DANA", "MUNTEANU DANA"},
    {"[SUMA]", "225", "0"},
    {"[LITERA]", "b", "j"},
    {"[PERIOADA]", "5", "0"},
    {"[TOTAL]", "1125", "0"},
    {"[CUAJUT]", "X", ""},
    {"[SL]", " ", "X"},
    {"[SUMAL]", "0", "20"},
    {"[SG]", "X", " "},
    {"[SUMAG]", "10", "0"},
    {"[SE]", "X", " "},
    {"[SUMAE]", "30", "0"},
    {"[ST]", " ", " "},
    {"[SUMAT]", "0", "0"},
};

// Both records keep the short texts here; the second has the plain name "ŢĂRANU ION", whose
// surname is also that of LONG_NAME, so one page check serves decisions and referate alike. The
// totals follow the amounts over five months: 225 gives 1125 and 25 gives 125.
const Sample kReferat[] = {
    {"[JUDET]", "BACAU", "BACAU"},
    {"[Dlui]", "doamnei ", "domnului "},
    {"[NUME]", "ŞTEFĂNESCU ANA-MARIA", "ŢĂRANU ION"},
    {"[NRREF]", "100", "101"},
    {"[DATAREF]", "20.11.2024", "20.11.2024"},
    {"[NRCERERE]", "57", "58"},
    {"[DATACERERE]", "04.11.2024", "05.11.2024"},
    {"[Domiciliu]", "STR. MIHAI EMINESCU NR. 12, RĂCĂCIUNI", "SAT CIUCANI NR. 3"},
    {"[CNP]", "2850315120013", "1790917411179"},
    {"[SUMA]", "225", "25"},
    {"[TOTAL]", "1125", "125"},
    {"[INTOCMIT]", "GHEORGHE MARIA", "GHEORGHE MARIA"},
    {"[SECRETAR]", "IONESCU ELENA", "IONESCU ELENA"},
    {"[DIRECTOR]", "CONSTANTIN ŞERBAN", "CONSTANTIN ŞERBAN"},
    {"[LOCALIT]", "RĂCĂCIUNI", "RĂCĂCIUNI"},
    {"[SUPL]", "0", "20"},
    {"[SUPG]", "10", "0"},
    {"[SUPT]", "0", "0"},
    {"[SUPE]", "30", "0"},
};

// Taking the array by reference lets the compiler find its length. Record 0 picks the first column
// and any other number the second; the rows keep their order, and both records therefore carry
// exactly the same keys.
template <size_t N> Pairs pairsOf(const Sample (&rows)[N], int record) {
    Pairs p;
    for (const Sample& s : rows)
        p.append({u(s.key), u(record == 0 ? s.first : s.second)});
    return p;
}

Pairs decisionPairs(int record) {
    return pairsOf(kDecision, record);
}
Pairs referatPairs(int record) {
    return pairsOf(kReferat, record);
}

// A household of the applicant, a partner, two children and one other adult; the free places "-".
Pairs formPairs() {
    // Each place of the form needs a pair, used or not: a placeholder without one fails the check
    // of known keys and would stay in the filled text.
    Pairs p{{"[UAT]", u("RĂCĂCIUNI")},
            {"[NR_CERE]", "57"},
            {"[DATAAZI]", "20.11.2024"},
            {"[DATACERE]", "04.11.2024"},
            {"[NUME]", u("ŞTEFĂNESCU")},
            {"[PRENUME]", "ANA-MARIA"},
            {"[CNP]", "2850315120013"},
            {"[ADRESA]", "STR. MIHAI EMINESCU NR. 12"},
            {"[LOCALITATEA]", u("RĂCĂCIUNI")},
            {"[JUDET]", "BACAU"},
            {"[TVENIT]", "1280.00"},
            {"[VENITM]", "320.00"},
            {"[AI]", "X"},
            {"[SU]", "X"},
            {"[SL]", " "},
            {"[SG]", "X"},
            {"[SE]", "X"},
            {"[ST]", " "},
            {"[FURNT]", " "},
            {"[FURNG]", " ENGIE ROMANIA"},
            {"[FURNE]", " ELECTRICA FURNIZARE"},
            {"[CODCLT]", " "},
            {"[CODCLG]", " 4001234567"},
            {"[CODCLE]", " 5009876543"},
            {"[PODG]", " RO001E123456789"},
            {"[PODE]", " 594033100000123456"},
            {"[NR_MEMBRI]", "3"},
            {"[NR_COPII]", "2"}};
    // Columns: surname, given name, CNP, in the order the loop below reads them.
    const QStringList children[] = {{u("ŞTEFĂNESCU"), "IOANA", "6010224700019"},
                                    {u("ŞTEFĂNESCU"), "MATEI", "5010101701235"}};
    // Sixteen places for children, of which two are taken. A free one gets "-" because an empty
    // value would print ten dots.
    for (int i = 1; i <= 16; ++i) {
        // The test of real must come before the array is read: for i = 3, children[2] would lie
        // past its two rows.
        const bool real = i <= 2;
        const QString n = QString::number(i);
        p << QPair<QString, QString>{"[NUMEC" + n + "]", real ? children[i - 1][0] : "-"}
          << QPair<QString, QString>{"[PRENUMEC" + n + "]", real ? children[i - 1][1] : "-"}
          << QPair<QString, QString>{"[CNPC" + n + "]", real ? children[i - 1][2] : "-"};
    }
    p << QPair<QString, QString>{"[NUMEP]", u("ŞTEFĂNESCU")} << QPair<QString, QString>{"[PRENUMEP]", "MIHAI"}
      << QPair<QString, QString>{"[CNPP]", "1920822296090"} << QPair<QString, QString>{"[VENITP]", "1280.00"};
    // Four places for other adults, numbered like the children's; only the first is taken.
    for (int i = 1; i <= 4; ++i) {
        const bool real = i == 1;
        const QString n = QString::number(i);
        p << QPair<QString, QString>{"[NUMEA" + n + "]", real ? "POPA" : "-"}
          << QPair<QString, QString>{"[PRENUMEA" + n + "]", real ? "ELENA" : "-"}
          << QPair<QString, QString>{"[CNPA" + n + "]", real ? "2700116065277" : "-"}
          << QPair<QString, QString>{"[VENITA" + n + "]", real ? "0.00" : "-"};
    }
    return p;
}

// Decides both the values used and the way the document is made: a Form is one record filled up to
// a marker, a Decision or Referat is two records with a page break between them.
enum class Kind { Decision, Referat, Form };

// One template with what its filled document must show. The type is the resource name it is
// extracted by. The file name must end in ".rtf", because the names of the converted text and PDF
// are made by replacing that ending.
struct Template {
    const char* type;
    const char* file;
    Kind kind;
    int pages; // pages of the filled document: one per record, or the form's own length
    // Texts looked for one by one after simplified(), anywhere in the document; their order and
    // number are not checked.
    QStringList expected;
    // the same after LibreOffice saved the template again, where its spacing makes the second
    // decision, with the longest values, run a few lines onto a page of its own
    int resavedPages = 0;
};

// The pages of the filled document of that variant.
int pagesOf(const Template& t, const QString& variant) {
    // Stabilire.rtf gives 2 for the program's own template and 3 for the "lo_" one; Incetare.rtf
    // leaves resavedPages at 0 and so gives 2 for both.
    return !variant.isEmpty() && t.resavedPages ? t.resavedPages : t.pages;
}

// The list is built at the first call and lives until the program ends, so a reference to one of
// its elements stays valid through a whole test.
const QList<Template>& templates() {
    // The texts come from both records. The templates' own words are spelt with comma-below
    // letters ("JUDEȚUL") and the filled values with cedilla ones ("ŢĂRANU"); contains() sees
    // these as different letters, so each must be typed as it stands in the document.
    static const QStringList decisionCommon = {
        u("ROMÂNIA"),
        u("JUDEȚUL BACAU"),
        u("COMUNA RĂCĂCIUNI"),
        u("DISPOZIȚIA nr. 101 din 15.11.2024"),
        u("DISPOZIȚIA nr. .......... din .........."),
        u("Primarul comunei RĂCĂCIUNI, județul BACAU"),
        u("doamnei ŞTEFĂNESCU ANA-MARIA"),
        u("domnului " LONG_NAME),
        "CNP 2850315120013",
        "CNP 1790917411179",
        u("STR. MIHAI EMINESCU NR. 12, RĂCĂCIUNI"),
        u(LONG_ADDRESS),
        u("Legii nr. 226/2021 privind stabilirea măsurilor de protecție socială pentru consumatorul "
          "vulnerabil "
          "de energie, publicată în Monitorul Oficial al României, Partea I, nr. 891 din 16 septembrie 2021"),
        u("Hotărârea Guvernului nr. 1073/2021, publicată în Monitorul Oficial al României, Partea I, "
          "nr. 968 din 11 octombrie 2021"),
        u("art. 196 alin. (1) lit. b)"),
        u("D I S P U N E"),
        u("Contrasemnează pentru legalitate"),
        "SECRETAR GENERAL",
        "POPESCU VASILE",
        "IONESCU ELENA",
        "MUNTEANU DANA",
        u("Agenției Județene pentru Plăți și Inspecție Socială BACAU")};
    // The same expected texts are checked for both variants, so a text may be listed only if it
    // survives LibreOffice saving the template again. The tests find a template by its position in
    // this list.
    static const QList<Template> list = {
        {"STABILIRE", "Stabilire.rtf", Kind::Decision, 2,
         decisionCommon + QStringList{u("privind stabilirea dreptului"), u("Începând cu data de 01.12.2024"),
                                      "perioadă de 5 luni", "cuantum de 225 lei/lună", "lit. b)",
                                      u("totală de 1125 lei"), "lit. j)", "57/04.11.2024", "58/05.11.2024"},
         3},
        {"MODIFICARE", "Modificare.rtf", Kind::Decision, 2,
         decisionCommon + QStringList{u("privind modificarea dreptului"), "cuantum de 225 lei/lună",
                                      "lit. b)", "perioadă de 5 luni", u("totală de 1125 lei"),
                                      "57/04.11.2024"},
         3},
        {"INCETARE", "Incetare.rtf", Kind::Decision, 2,
         decisionCommon + QStringList{u("privind încetarea dreptului"), u("încetează dreptul"),
                                      u("venitul net pe membru de familie depăşeşte limita legală"),
                                      u(LONG_REASON), "57/04.11.2024"}},
        {"RESPINGERE", "Respingere.rtf", Kind::Decision, 2,
         decisionCommon + QStringList{u("privind respingerea cererii"),
                                      "Se respinge cererea nr. 57/04.11.2024", "nr. 58 din 05.11.2024",
                                      u("venitul net pe membru de familie depăşeşte limita legală")}},
        {"REFERAT",
         "Referat.rtf",
         Kind::Referat,
         2,
         {u("JUDEȚUL BACAU"), u("PRIMĂRIA RĂCĂCIUNI"), "Nr. 100 din 20.11.2024", "Nr. 101 din 20.11.2024",
          "REFERAT", u("Subsemnatul(a) GHEORGHE MARIA"),
          u("nr. 57 din 04.11.2024, aparținând doamnei ŞTEFĂNESCU ANA-MARIA"),
          u("aparținând domnului ŢĂRANU ION"), "CNP 2850315120013",
          u("STR. MIHAI EMINESCU NR. 12, RĂCĂCIUNI"), "1125", u("CONSTANTIN ŞERBAN"), "IONESCU ELENA",
          u("încălzirea locuinței")}},
        {"CERERE",
         "ModCerere.rtf",
         Kind::Form,
         3,
         {u("CERERE ȘI DECLARAȚIE PE PROPRIA RĂSPUNDERE"),
          u("Primăria RĂCĂCIUNI, județul BACAU"),
          "Nr. înregistrare 57 din 04.11.2024",
          u("ŞTEFĂNESCU"),
          "ANA-MARIA",
          "2850315120013",
          "STR. MIHAI EMINESCU NR. 12",
          "ENGIE ROMANIA",
          "4001234567",
          "RO001E123456789",
          "ELECTRICA FURNIZARE",
          "594033100000123456",
          u("ŞTEFĂNESCU IOANA"),
          "6010224700019",
          u("ŞTEFĂNESCU MATEI"),
          "5010101701235",
          "MIHAI",
          "1920822296090",
          "POPA",
          "ELENA",
          "2700116065277",
          "1280.00 lei",
          "320.00 lei",
          "Data: 20.11.2024",
          u("art. 326 din Codul penal"),
          "LISTA BUNURILOR",
          "3.000 lei"}},
        {"CERERES",
         "ModCerereS.rtf",
         Kind::Form,
         1,
         {u("FORMĂ PRESCURTATĂ"), u("Primăria RĂCĂCIUNI, județul BACAU"),
          "Nr. înregistrare 57 din 04.11.2024", u("ŞTEFĂNESCU"), "ANA-MARIA", "2850315120013",
          "ENGIE ROMANIA", u("ŞTEFĂNESCU IOANA"), u("ŞTEFĂNESCU MATEI"), "POPA ELENA", "1920822296090",
          "1280.00 lei", "Data: 20.11.2024"}},
        {"ANCHETA",
         "ModelAncheta2.rtf",
         Kind::Form,
         2,
         {u("ANCHETA SOCIALĂ"), u("Primăria RĂCĂCIUNI, județul BACAU"), "cererii nr. 57 din 04.11.2024",
          "data de 20.11.2024", u("ŞTEFĂNESCU"), "ANA-MARIA", "2850315120013", u("ŞTEFĂNESCU IOANA"),
          "5010101701235", "POPA", "1280.00 lei", "320.00 lei", "ENGIE ROMANIA", u("ŞTEFĂNESCU ANA-MARIA"),
          u("Am luat la cunoștință")}},
    };
    return list;
}

// Only the keys are used from the result, so record 0 stands for both records.
Pairs keysOf(Kind kind) {
    switch (kind) {
    case Kind::Decision:
        return decisionPairs(0);
    case Kind::Referat:
        return referatPairs(0);
    case Kind::Form:
        return formPairs();
    }
    return {};
}

// Giving the same number as first and last page limits the text to that page, and the final "-"
// sends it to standard output. A failed run is not reported here: it returns little or no text,
// and each caller also looks for a name or sentence that must be there, so the test fails at that
// point.
QString pageText(const QString& pdf, int page) {
    QProcess p;
    fx::test::startOutside(p, "pdftotext",
                           {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Makes a text independent of where the converted document breaks its lines or how wide it spaces
// its columns: "art. 326", a line break and "din  Codul penal" become "art. 326 din Codul penal",
// which contains() can find.
QString simplified(QString text) {
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text.simplified();
}

} // namespace

// The children of each application, a table row each.
const char* const kChildren[] = {"Ţugui Ştefan", "Pădureanu Ana", "Ion Vasile"};

// "": the template the program carries; "lo_": the same saved again by LibreOffice Writer, as a clerk
// who edits it does (tests/fixtures/templates/make-fixtures made them)
const QStringList kVariants{QString(), QStringLiteral("lo_")};

// QTest runs initTestCase() first and once; it fills and converts all documents, and the tests
// after it only read the results. If it fails, the others are not run. Each test method runs once
// for every row of the _data method of the same name.
class RtfTemplatesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Folder of the filled documents and of the text and PDF files made from them, all in one
    // place, so their names must differ.
    QString m_out;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // FORNIXA_KEEP_DOCUMENTS=folder keeps the filled documents and their PDFs for a look
        m_out = qEnvironmentVariable("FORNIXA_KEEP_DOCUMENTS");
        if (m_out.isEmpty()) m_out = m_dir.filePath("out");
        // This also succeeds when the folder is already there, so a kept folder can be used for
        // the next run.
        QVERIFY(QDir().mkpath(m_out));

        // Gathers the finished documents so that LibreOffice is started once for each output
        // format and not once for each document.
        QStringList documents;
        for (const Template& t : templates())
            for (const QString& variant : kVariants) {
                // the program's own template, or the same opened and saved again by LibreOffice
                const QString tpl = variant.isEmpty()
                                        ? m_dir.filePath(t.file)
                                        : QStringLiteral(FORNIXA_FIXTURES "/templates/resaved/") + t.file;
                // Only the program's own template has to be extracted. It stays in m_dir, where
                // templateFillsAndReadsRight() reads it again to check its placeholders.
                if (variant.isEmpty()) QVERIFY2(fx::extractResource(t.type, "MODEL", tpl), t.type);
                TRTFReplace rtf;
                rtf.setRTFSursa(tpl);
                // The variant in the name keeps the two documents of one template apart,
                // filled_Stabilire.rtf and filled_lo_Stabilire.rtf, and with them their converted
                // files.
                rtf.setRTFDest(m_out + "/filled_" + variant + t.file);
                QVERIFY(rtf.BeginDocument());
                if (t.kind == Kind::Form) {
                    for (const auto& [k, v] : formPairs())
                        rtf.AddPair(k, v);
                    // From the line with the marker on, the template is copied unchanged, so a
                    // form's placeholders must all stand before it; one placed later would show up
                    // as a leftover "[" in the text check.
                    QVERIFY(rtf.AppendBodyUntil("terminoiu"));
                } else {
                    for (int record = 0; record < 2; ++record) {
                        // The break goes before the second record and not after each one,
                        // otherwise the document would end with an empty page and the page count
                        // would be wrong.
                        if (record > 0) QVERIFY(rtf.AppendPageBreak());
                        const Pairs pairs =
                            t.kind == Kind::Decision ? decisionPairs(record) : referatPairs(record);
                        // Each record adds its whole set again, with each key once: the same key
                        // added twice for one record would repeat the lines that hold it.
                        for (const auto& [k, v] : pairs)
                            rtf.AddPair(k, v);
                        QVERIFY(rtf.AppendBody());
                    }
                }
                // The document appears at its destination only with this call, so it has to come
                // before the conversion.
                QVERIFY(rtf.EndDocument());
                documents << rtf.RTFDest();
            }

        // decisions a clerk made in Writer and in Word's layout, two applications with their children
        for (const char* name :
             {"lo_decision.rtf", "word_layout.rtf", "lo_letterhead.rtf", "word_letterhead.rtf"}) {
            TRTFReplace rtf;
            rtf.setRTFSursa(QStringLiteral(FORNIXA_FIXTURES "/templates/") + QLatin1String(name));
            rtf.setRTFDest(m_out + "/filled_" + QLatin1String(name));
            QVERIFY2(rtf.BeginDocument(), name);
            for (int record = 0; record < 2; ++record) {
                if (record > 0) QVERIFY(rtf.AppendPageBreak());
                for (const auto& [k, v] : decisionPairs(record))
                    rtf.AddPair(k, v);
                // The same key added three times makes the template's row repeat three times. The
                // record's number at the end makes each child unique in the document: "Ion Vasile"
                // becomes "Ion Vasile1" in the first decision and "Ion Vasile2" in the second.
                for (const char* child : kChildren)
                    rtf.AddPair(QStringLiteral("[COPIL]"), u(child) + QString::number(record + 1));
                QVERIFY(rtf.AppendBody());
            }
            QVERIFY(rtf.EndDocument());
            documents << rtf.RTFDest();
        }

        // LibreOffice with a profile of its own, both conversions of all documents at once
        for (const QString& filter : {QStringLiteral("txt:Text"), QStringLiteral("pdf")}) {
            QProcess soffice;
            // With both channels merged, the failure message below also shows what LibreOffice
            // wrote to its error output.
            soffice.setProcessChannelMode(QProcess::MergedChannels);
            // Without its own profile, the call could be handed over to a LibreOffice the user
            // already has open, and this process would end before the files are made.
            fx::test::startOutside(soffice, "soffice",
                                   QStringList{"-env:UserInstallation=file://" + m_dir.filePath("profile"),
                                               "--headless", "--convert-to", filter, "--outdir", m_out} +
                                       documents);
            // The limit covers one run over all twenty documents: eight templates in two variants
            // and the four saved decisions.
            QVERIFY2(soffice.waitForFinished(300000), "LibreOffice did not finish");
            QVERIFY2(soffice.exitStatus() == QProcess::NormalExit && soffice.exitCode() == 0,
                     soffice.readAll().constData());
        }
    }

    // Templates the clerks save themselves: the body after Writer's or Word's page header, every
    // child in a row of its own, every name with its Romanian letters, a decision a page.
    void savedDecisionsFillAndReadRight_data() {
        // Names without an ending; the test adds ".txt" or ".pdf" to reach the converted files.
        QTest::addColumn<QString>("file");
        QTest::newRow("LibreOffice Writer") << "lo_decision";
        QTest::newRow("Word layout") << "word_layout";
        QTest::newRow("LibreOffice Writer, a letterhead") << "lo_letterhead";
        QTest::newRow("Word layout, a letterhead") << "word_letterhead";
    }
    void savedDecisionsFillAndReadRight() {
        QFETCH(QString, file);
        QFile txt(m_out + "/filled_" + file + ".txt");
        QVERIFY(txt.open(QIODevice::ReadOnly));
        const QString text = simplified(QString::fromUtf8(txt.readAll()));
        // None of the sample values contains "[", so one found here is left over from the
        // template.
        QVERIFY2(!text.contains('['), qPrintable(text));
        for (const QString& e :
             {u("JUDEȚUL BACAU"), u("DISPOZIȚIA nr. 101 din 15.11.2024"),
              u("încălzirea locuinței DOAMNEI ŞTEFĂNESCU ANA-MARIA"), u("DOMNULUI " LONG_NAME),
              QStringLiteral("CNP 2850315120013"), u(LONG_ADDRESS), u("Primar, POPESCU VASILE")})
            QVERIFY2(text.contains(e), qPrintable(e + " in " + text));
        // The count must be exactly one: zero means a child's row was lost, two that it was
        // written twice. The names are looked for in capitals, as the filled [COPIL] gives them.
        for (int record = 1; record <= 2; ++record)
            for (const char* child : kChildren)
                QCOMPARE(text.count(u(child).toUpper() + QString::number(record)), 1);
        QProcess info;
        fx::test::startOutside(info, "pdfinfo", {m_out + "/filled_" + file + ".pdf"});
        QVERIFY(info.waitForFinished(60000));
        // The line end in the pattern matters: without it "Pages: 20" would pass as two pages.
        QVERIFY2(
            QString::fromUtf8(info.readAll()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))),
            qPrintable(file));
        // Two pages alone do not show where the break falls; the first applicant on page 1 without
        // the second shows that it falls between the decisions.
        const QString first = pageText(m_out + "/filled_" + file + ".pdf", 1);
        QVERIFY2(first.contains(u("ŞTEFĂNESCU")) && !first.contains(u("ŢĂRANU")), qPrintable(first));
    }

    // A letterhead's placeholders, in the page header and in the footer, filled on every page with
    // the values of the first decision (the document has one page header for all).
    void letterheadsFilled_data() {
        // Only these two of the four saved decisions have placeholders in their page header and
        // footer.
        QTest::addColumn<QString>("file");
        QTest::newRow("LibreOffice Writer") << "lo_letterhead";
        QTest::newRow("Word layout") << "word_letterhead";
    }
    void letterheadsFilled() {
        QFETCH(QString, file);
        const QString pdf = m_out + "/filled_" + file + ".pdf";
        // Page 2 is the telling one: the second record has no number, so "nr. 101" can reach that
        // page only from the header or footer. The body's heading cannot stand in for it on page 1
        // either, because it is written "DISPOZIȚIA" and contains() minds capitals.
        for (int page = 1; page <= 2; ++page) {
            const QString text = simplified(pageText(pdf, page));
            QVERIFY2(!text.contains('['), qPrintable(text));
            for (const QString& e :
                 {u("Primăria comunei RĂCĂCIUNI, județul BACAU"), u("Dispoziția nr. 101 din 15.11.2024")})
                QVERIFY2(text.contains(e), qPrintable(e + " in " + text));
        }
    }

    void templateFillsAndReadsRight_data() {
        // The row carries the position in templates(), since an int can be fetched without
        // registering Template as a type of its own.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("variant");
        for (int i = 0; i < templates().size(); ++i)
            for (const QString& variant : kVariants)
                QTest::newRow(qPrintable(variant + templates().at(i).file)) << i << variant;
    }
    void templateFillsAndReadsRight() {
        QFETCH(int, index);
        QFETCH(QString, variant);
        const Template& t = templates().at(index);

        // every placeholder of the template is one the program fills
        QFile tplFile(variant.isEmpty() ? m_dir.filePath(t.file)
                                        : QStringLiteral(FORNIXA_FIXTURES "/templates/resaved/") + t.file);
        // This reads the unfilled template, to compare its placeholders with the keys before
        // looking at the result.
        QVERIFY(tplFile.open(QIODevice::ReadOnly));
        const QByteArray tpl = tplFile.readAll();
        // Compared in capitals, because the spelling of a placeholder only decides how its value
        // is written: "[Nume]" is filled by the key "[NUME]".
        QStringList known;
        for (const auto& [k, v] : keysOf(t.kind))
            known << k.toUpper();
        QStringList carried;
        // Only letters, digits and underscores may stand between the brackets, so a placeholder
        // broken up by RTF control words does not match here; the search for "[" in the converted
        // text finds that one. Reading the file as Latin-1 gives one character for each byte,
        // whatever the byte is.
        static const QRegularExpression placeholder(QStringLiteral("\\[[A-Za-z0-9_]+\\]"));
        for (const auto& m : placeholder.globalMatch(QString::fromLatin1(tpl))) {
            QVERIFY2(known.contains(m.captured().toUpper()), qPrintable(m.captured()));
            carried << m.captured();
        }
        // Without this, a template in which no placeholder was recognised would pass the loop
        // above without a single check.
        QVERIFY(!carried.isEmpty());

        // the filled document is 7-bit RTF
        const QString rtfPath = m_out + "/filled_" + variant + t.file;
        QFile rtfFile(rtfPath);
        QVERIFY(rtfFile.open(QIODevice::ReadOnly));
        for (const char c : rtfFile.readAll())
            QVERIFY(static_cast<unsigned char>(c) < 0x80);

        QFile txt(m_out + "/filled_" + variant + QString(t.file).replace(".rtf", ".txt"));
        QVERIFY(txt.open(QIODevice::ReadOnly));
        const QString text = simplified(QString::fromUtf8(txt.readAll()));
        // The message shows the text around the leftover placeholder. mid() cuts off a start
        // before the beginning: with "[" at 10 it is asked for 80 characters from -30 and gives
        // the first 50.
        QVERIFY2(!text.contains('['), qPrintable(text.mid(text.indexOf('[') - 40, 80)));
        // The marker is taken out when a form is filled, so it must not be readable in the
        // document.
        QVERIFY(!text.contains("terminoiu"));
        for (const QString& e : t.expected)
            QVERIFY2(text.contains(e), qPrintable(e));

        QProcess info;
        fx::test::startOutside(info, "pdfinfo",
                               {m_out + "/filled_" + variant + QString(t.file).replace(".rtf", ".pdf")});
        QVERIFY(info.waitForFinished(60000));
        const QString out = QString::fromUtf8(info.readAll());
        const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
        QVERIFY2(pages.hasMatch(), qPrintable(out));
        // The number must match exactly, so a value that pushes a few lines onto another page
        // fails here even when all the texts are present.
        QCOMPARE(pages.captured(1).toInt(), pagesOf(t, variant));

        // a decision or referat a page, each record on its own
        if (t.kind != Kind::Form) {
            // A form has one record that may run over several pages, so there is no border between
            // records to check.
            const QString pdf = m_out + "/filled_" + variant + QString(t.file).replace(".rtf", ".pdf");
            const QString first = pageText(pdf, 1);
            // This also holds for the variants with three pages: the second decision starts on
            // page 2 and only its last lines go on to page 3.
            const QString second = pageText(pdf, 2);
            // The page text is not passed through simplified() here, so the full name has to stand
            // on one line of the page.
            QVERIFY2(first.contains(u("ŞTEFĂNESCU ANA-MARIA")) && !first.contains(u("ŢĂRANU")),
                     qPrintable(first));
            QVERIFY2(second.contains(u("ŢĂRANU")) && !second.contains(u("ŞTEFĂNESCU")), qPrintable(second));
        }
    }
};

// The test needs no windows of its own, so it runs with a core application and without a display.
QTEST_GUILESS_MAIN(RtfTemplatesTest)
#include "RtfTemplatesTest.moc"
