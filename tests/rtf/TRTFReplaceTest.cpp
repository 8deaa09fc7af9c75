#include "reports/rtf/TRTFReplace.h"
#include "base/Prompts.h"
#include "platform/Platform.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using fx::rtf::TRTFReplace;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Whether the groups of an RTF text close exactly at its last brace: what a reader needs to see the
// whole document (braces written as text, "\{" "\}", open nothing).
bool balanced(const QByteArray& rtf) {
    int depth = 0;
    qsizetype last = rtf.size();
    while (last > 0 && (rtf.at(last - 1) == '\n' || rtf.at(last - 1) == '\r'))
        --last;
    for (qsizetype i = 0; i < last; ++i) {
        const char c = rtf.at(i);
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0 && i != last - 1) return false;
            if (depth < 0) return false;
        }
    }
    return depth == 0;
}

using Pairs = QList<QPair<QString, QString>>;

} // namespace

class TRTFReplaceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // One document from a template text: for each record its pairs and one body.
    QByteArray fill(const QByteArray& tpl, const QList<Pairs>& records, bool until = false,
                    bool removeMarks = false) {
        writeAll(path("t.rtf"), tpl);
        TRTFReplace rtf;
        rtf.setRTFSursa(path("t.rtf"));
        rtf.setRTFDest(path("out.rtf"));
        if (!rtf.BeginDocument(removeMarks)) return "BeginDocument failed";
        for (int i = 0; i < records.size(); ++i) {
            if (i > 0) rtf.AppendPageBreak();
            for (const auto& [k, v] : records.at(i))
                rtf.AddPair(k, v);
            if (until)
                rtf.AppendBodyUntil(QStringLiteral("terminoiu"));
            else
                rtf.AppendBody();
        }
        rtf.EndDocument();
        return readAll(path("out.rtf"));
    }

    // The body of a one-record document, between the header line "{\rtf1" and the closing "}".
    QByteArray body(const QByteArray& line, const Pairs& pairs) {
        const QByteArray out = fill("{\\rtf1\r\n\\pard " + line + "\r\n}\r\n", {pairs});
        const QByteArray head = "{\\rtf1\r\n\\pard ";
        if (!out.startsWith(head) || !out.endsWith("\r\n}\r\n")) return "unexpected document: " + out;
        return out.mid(head.size(), out.size() - head.size() - 5);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // One header, each body, "\par \page" between the records, one closing brace.
    void recordsJoinIntoOneDocument_data() {
        QTest::addColumn<QByteArray>("tpl");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("header and body on lines of their own")
            << QByteArray("{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 Arial;}}\r\n\\pard [NUME]\\par\r\n}\r\n")
            << QByteArray("{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 Arial;}}\r\n\\pard ION\\par\r\n\\par \\page\r\n"
                          "\\pard MARIA\\par\r\n}\r\n");
        QTest::newRow("the whole template on one line")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}} \\pard [NUME]\\par}")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard ION\\par\r\n\\par \\page\r\n"
                          "\\pard MARIA\\par\r\n}\r\n");
        QTest::newRow("line feeds only, groups closing on the last line")
            << QByteArray("{\\rtf1\n\\pard {\\b [NUME]}\n{\\i x\n\\par }}\n")
            << QByteArray("{\\rtf1\r\n\\pard {\\b ION}\r\n{\\i x\r\n\\par }\r\n\\par \\page\r\n"
                          "\\pard {\\b MARIA}\r\n{\\i x\r\n\\par }\r\n}\r\n");
        QTest::newRow("braces written as text end nothing")
            << QByteArray("{\\rtf1\r\n\\pard a \\} b [NUME]\\par\r\n\\pard c\\par\r\n}\r\n")
            << QByteArray("{\\rtf1\r\n\\pard a \\} b ION\\par\r\n\\pard c\\par\r\n\\par \\page\r\n"
                          "\\pard a \\} b MARIA\\par\r\n\\pard c\\par\r\n}\r\n");
        QTest::newRow("empty body lines and text after the closing brace dropped")
            << QByteArray("{\\rtf1\r\n\\pard [NUME]\r\n\r\n\\par}\r\nrest\r\n")
            << QByteArray("{\\rtf1\r\n\\pard ION\r\n\\par\r\n\\par \\page\r\n\\pard MARIA\r\n\\par\r\n}\r\n");
    }
    void recordsJoinIntoOneDocument() {
        QFETCH(QByteArray, tpl);
        QFETCH(QByteArray, expected);
        const QByteArray out = fill(tpl, {{{"[NUME]", "Ion"}}, {{"[NUME]", "Maria"}}});
        QCOMPARE(out, expected);
        QVERIFY(balanced(out));
    }

    void copiesOfOneBodyAreSeparatedByPage() {
        writeAll(path("t.rtf"), "{\\rtf1\r\n\\pard [NR]\\par\r\n}\r\n");
        TRTFReplace rtf;
        rtf.setRTFSursa(path("t.rtf"));
        rtf.setRTFDest(path("out.rtf"));
        QVERIFY(rtf.BeginDocument());
        rtf.AddPair("[NR]", "7");
        QVERIFY(rtf.AppendBody(3));
        QVERIFY(rtf.EndDocument());
        QCOMPARE(
            readAll(path("out.rtf")),
            QByteArray(
                "{\\rtf1\r\n\\pard 7\\par\r\n\\page\r\n\\pard 7\\par\r\n\\page\r\n\\pard 7\\par\r\n}\r\n"));
    }

    // The placeholder's own spelling decides: capitals when it is longer than four characters and
    // has no small letter, the value as given otherwise; Romanian letters take capitals too.
    void placeholderCaseDecidesCapitals() {
        QCOMPARE(body("[NUME] / [Nume] / [nume] / [NR] / [Nr]",
                      {{"[NUME]", QString::fromUtf8("ştefan pop")}, {"[NR]", "12a"}}),
                 QByteArray("{\\uc1 \\u350\\'aaTEFAN POP} / {\\uc1 \\u351\\'batefan pop} / "
                            "{\\uc1 \\u351\\'batefan pop} / 12a / 12a"));
        QCOMPARE(body("[DLUI] [Dlui]", {{"[DLUI]", QString::fromUtf8("doamnei")}}),
                 QByteArray("DOAMNEI doamnei"));
    }

    void valuesAreWrittenAsSafeSevenBitRtf_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("braces become parentheses") << "a{b}c {\\par}" << QByteArray("a(b)c (\\\\par)");
        QTest::newRow("a backslash starts no control word") << "Bl. 3\\2" << QByteArray("Bl. 3\\\\2");
        // each letter beyond ASCII as its Unicode escape and the code page's byte after it, in a group
        // that makes every reader skip exactly that one byte
        QTest::newRow("S and T cedilla")
            << QString::fromUtf8("ŞTEFĂNESCU ŢUŢU")
            << QByteArray("{\\uc1 \\u350\\'aaTEF\\u258\\'c3NESCU \\u354\\'deU\\u354\\'deU}");
        QTest::newRow("small letters")
            << QString::fromUtf8("şţăâî")
            << QByteArray("{\\uc1 \\u351\\'ba\\u355\\'fe\\u259\\'e3\\u226\\'e2\\u238\\'ee}");
        QTest::newRow("capitals") << QString::fromUtf8("ĂÂÎ")
                                  << QByteArray("{\\uc1 \\u258\\'c3\\u194\\'c2\\u206\\'ce}");
        QTest::newRow("comma-below letters as the code page's")
            << QString::fromUtf8("ȘșȚț")
            << QByteArray("{\\uc1 \\u536\\'aa\\u537\\'ba\\u538\\'de\\u539\\'fe}");
        QTest::newRow("outside the code page")
            << QString::fromUtf8("São") << QByteArray("{\\uc1 S\\u227\\'61o}");
        QTest::newRow("empty value gives ten dots") << QString() << QByteArray("..........");
        QTest::newRow("a blank is a value") << " " << QByteArray(" ");
        QTest::newRow("line breaks stay on the line") << "a\r\nb" << QByteArray("a  b");
    }
    void valuesAreWrittenAsSafeSevenBitRtf() {
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        const QByteArray out = body("<[Nume]>", {{"[NUME]", value}});
        QCOMPARE(out, "<" + written + ">");
        for (const char c : out)
            QVERIFY(static_cast<unsigned char>(c) < 0x80);
        QVERIFY(balanced(fill("{\\rtf1\r\n\\pard <[Nume]>\r\n}\r\n", {{{"[NUME]", value}}})));
    }

    // A key added k times in a row repeats each body line holding it k times, one value each.
    void repeatedKeyRepeatsItsLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("a table row per value, the single key the same in each")
            << QByteArray("\\trowd\\cellx3000\\cellx6000 \\intbl [COPIL]\\cell [UAT]\\cell\\row")
            << QByteArray("\\trowd\\cellx3000\\cellx6000 \\intbl ANA\\cell X\\cell\\row\r\n"
                          "\\trowd\\cellx3000\\cellx6000 \\intbl DAN\\cell X\\cell\\row\r\n"
                          "\\trowd\\cellx3000\\cellx6000 \\intbl ION\\cell X\\cell\\row");
        QTest::newRow("two places in one line take successive values")
            << QByteArray("[COPIL] si [COPIL]") << QByteArray("ANA si DAN\r\nION si ION");
    }
    void repeatedKeyRepeatsItsLines() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, expected);
        const QByteArray out = fill(
            "{\\rtf1\r\n\\pard Lista [UAT]:\\par\r\n" + line + "\r\n\\pard Total [NR]\\par\r\n}\r\n",
            {{{"[UAT]", "x"}, {"[COPIL]", "Ana"}, {"[COPIL]", "Dan"}, {"[COPIL]", "Ion"}, {"[NR]", "3"}}});
        QCOMPARE(out, "{\\rtf1\r\n\\pard Lista X:\\par\r\n" + expected + "\r\n\\pard Total 3\\par\r\n}\r\n");
    }

    // Two keys each added twice, both in one line: their repetitions never come to an end together, so
    // the line is written at most once per pair instead of for ever.
    void twoRepeatedKeysInOneLineStillEnd() {
        const QByteArray out = fill("{\\rtf1\r\n\\pard [A] [B]\\par\r\n\\pard next\\par\r\n}\r\n",
                                    {{{"[A]", "a1"}, {"[A]", "a2"}, {"[B]", "b1"}, {"[B]", "b2"}}});
        const QList<QByteArray> lines = out.split('\n');
        QVERIFY(lines.size() <= 1 + 4 + 1 + 1 + 1);
        QVERIFY(out.contains("\\pard next\\par\r\n}\r\n"));
        QVERIFY(!out.contains('['));
    }

    void placeholderSplitOverTwoLinesIsLeftAlone() {
        const QByteArray out =
            fill("{\\rtf1\r\n\\pard Nume: [NU\r\nME]\\par [NUME]\\par\r\n}\r\n", {{{"[NUME]", "Ion"}}});
        QCOMPARE(out, QByteArray("{\\rtf1\r\n\\pard Nume: [NU\r\nME]\\par ION\\par\r\n}\r\n"));
    }

    // Everything from the marker's line on is copied as it stands (placeholders and pictures included),
    // and the document still closes exactly once.
    void bodyUntilMarkerCopiesTheRestUnchanged_data() {
        QTest::addColumn<QByteArray>("tpl");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("marker in hidden text")
            << QByteArray("{\\rtf1\r\n\\pard [NUME]\\par\r\n{\\v terminoiu}[NUME] kept\\par\r\n"
                          "{\\pict\\pngblip 89504e47[NUME]\r\n0d0a1a0a}\r\n\\pard end\\par\r\n}\r\n")
            << QByteArray("{\\rtf1\r\n\\pard ION\\par\r\n{\\v }[NUME] kept\\par\r\n"
                          "{\\pict\\pngblip 89504e47[NUME]\r\n0d0a1a0a}\r\n\\pard end\\par\r\n}\r\n");
        QTest::newRow("marker on the closing line")
            << QByteArray("{\\rtf1\r\n\\pard [NUME]\\par\r\n\\pard terminoiu [NUME]}\r\n")
            << QByteArray("{\\rtf1\r\n\\pard ION\\par\r\n\\pard  [NUME]\r\n}\r\n");
        QTest::newRow("no marker: the whole body is filled")
            << QByteArray("{\\rtf1\r\n\\pard [NUME]\\par\r\n\\pard [Nume]\\par\r\n}\r\n")
            << QByteArray("{\\rtf1\r\n\\pard ION\\par\r\n\\pard Ion\\par\r\n}\r\n");
    }
    void bodyUntilMarkerCopiesTheRestUnchanged() {
        QFETCH(QByteArray, tpl);
        QFETCH(QByteArray, expected);
        const QByteArray out = fill(tpl, {{{"[NUME]", "Ion"}}}, true);
        QCOMPARE(out, expected);
        QVERIFY(balanced(out));
    }

    // The mark "\'aa" with its formatting words goes only where a placeholder follows it.
    void marksBeforePlaceholdersAreRemoved_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("removeMarks");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("mark and formatting words before a placeholder")
            << QByteArray("A\\'aa\\f1\\fs24 [NUME] B") << true << QByteArray("AION B");
        QTest::newRow("the words end at a line end")
            << QByteArray("A\\'aa\\f1\r\n[NUME] B") << true << QByteArray("AION B");
        QTest::newRow("a mark before text stays")
            << QByteArray("A\\'aa\\b text [NUME]") << true << QByteArray("A\\'aa\\b text ION");
        QTest::newRow("without the option nothing is removed")
            << QByteArray("A\\'aa\\f1\\fs24 [NUME] B") << false << QByteArray("A\\'aa\\f1\\fs24 ION B");
    }
    void marksBeforePlaceholdersAreRemoved() {
        QFETCH(QByteArray, line);
        QFETCH(bool, removeMarks);
        QFETCH(QByteArray, expected);
        const QByteArray out =
            fill("{\\rtf1\r\n\\pard " + line + "\\par\r\n}\r\n", {{{"[NUME]", "Ion"}}}, false, removeMarks);
        QCOMPARE(out, "{\\rtf1\r\n\\pard " + expected + "\\par\r\n}\r\n");
        // the scratch copy lives until the document is finished
        QVERIFY(!QFile::exists(path("tmp.rtf")));
        QVERIFY(readAll(path("t.rtf")).contains("\\'aa")); // the template itself is untouched
    }

    // Where word processors put their first paragraph before the document's own text: the body
    // starts at the first paragraph outside them, and they stay in the header, copied once.
    void bodyStartsAfterHeadersFootersAndTables_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("page styles and a header, as LibreOffice saves them") << QByteArray(
            "{\\rtf1\\ansi\n{\\*\\pgdsctbl\n{\\pgdsc0{\\header\\pard\\plain {\\loch\nantet}\n\\par }"
            "\\pgdscnxt0 Default;}}\n\\sectd{\\header\\pard\\plain {\\loch\nantet}\n\\par }"
            "{\\footer\\pard\\plain subsol\\par }\n{\\*\\ftnsep\\chftnsep}\\pgndec");
        QTest::newRow("header and footer groups before the first paragraph, as Word saves them")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1250\\uc1\r\n{\\stylesheet{\\ql \\snext0 Normal;}}\r\n"
                          "{\\*\\themedata 504b0304}\r\n\\sectd {\\header \\ltrpar \\pard\\plain \\ltrpar "
                          "antet\\par }"
                          "\r\n{\\footerr \\pard\\plain subsol\\par }");
        QTest::newRow("the first paragraph inside a group of its own")
            << QByteArray("{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 Arial;}}\r\n{\\info{\\title [NUME]}}\r\n{\\f0");
    }
    void bodyStartsAfterHeadersFootersAndTables() {
        QFETCH(QByteArray, head);
        const bool grouped = head.endsWith("{\\f0");
        const QByteArray tpl =
            head + "\\pard [NUME]\\par\r\n" + (grouped ? "}" : "") + "\\pard sf\\par\r\n}\r\n";
        const QByteArray out = fill(tpl, {{{"[NUME]", "Ion"}}, {{"[NUME]", "Ana"}}});
        QVERIFY2(balanced(out), out.constData());
        QCOMPARE(out.count("ION"), 1);
        QCOMPARE(out.count("ANA"), 1);
        QCOMPARE(out.count("\\pard sf\\par"), 2);
        QCOMPARE(out.count("antet"), head.count("antet")); // the header is copied once
        QCOMPARE(out.count("\\par \\page"), 1);
    }

    // Placeholders in the page headers and footers of the document (a letterhead) take the first
    // record's values, wherever the word processor put the groups; a picture in them is not
    // searched; a text group that is no header (the document's title) is left as it stands.
    void pageHeadersAndFootersAreFilled_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("headers"); // copies of the header's text in the document's header
        QTest::newRow("page styles and the section's header, as LibreOffice saves them")
            << QByteArray(
                   "{\\rtf1\\ansi\n{\\info{\\title [NR]}}\n{\\*\\pgdsctbl\n{\\pgdsc0{\\header\\pard\\plain "
                   "{\\*\\shppict{\\pict\\pngblip 5b4e525d}}{\\loch\nantet [LOC] nr. [NR]}\n\\par }"
                   "\\pgdscnxt0 Default;}}\n\\sectd{\\header\\pard\\plain {\\loch\nantet [LOC] nr. "
                   "[NR]}\n\\par "
                   "}{\\footer\\pard\\plain subsol [Nume]\\par }\n\\pgndec")
            << 2;
        QTest::newRow("header and footer groups before the first paragraph, as Word saves them")
            << QByteArray(
                   "{\\rtf1\\ansi\\ansicpg1250\\uc1\r\n{\\info{\\title [NR]}}\r\n\\sectd {\\header \\ltrpar "
                   "\\pard\\plain antet [LOC] nr. [NR]\\par }\r\n{\\footerr \\pard\\plain subsol [Nume]\\par "
                   "}")
            << 1;
    }
    void pageHeadersAndFootersAreFilled() {
        QFETCH(QByteArray, head);
        QFETCH(int, headers);
        const QByteArray tpl = head + "\\pard [NUME] nr. [NR]\\par\r\n}\r\n";
        const QByteArray out =
            fill(tpl, {{{"[LOC]", "Livada"}, {"[NR]", "7"}, {"[Nume]", "Ion Pop"}, {"[NUME]", "Ion Pop"}},
                       {{"[LOC]", "Livada"}, {"[NR]", "8"}, {"[Nume]", "Ana Pop"}, {"[NUME]", "Ana Pop"}}});
        QVERIFY2(balanced(out), out.constData());
        QCOMPARE(out.count("antet LIVADA nr. 7"), headers); // "[LOC]" in capitals, as in the body
        QCOMPARE(out.count("subsol Ion Pop"), 1);
        QVERIFY(!out.contains("antet LIVADA nr. 8") && !out.contains("subsol Ana Pop"));
        QCOMPARE(out.count("ION POP nr. 7"), 1); // the body, record by record
        QCOMPARE(out.count("ANA POP nr. 8"), 1);
        QVERIFY(out.contains("{\\title [NR]}"));
        QCOMPARE(out.count("5b4e525d"), head.count("5b4e525d"));
    }

    // A header or footer without placeholders is copied byte for byte.
    void headersWithoutPlaceholdersStayAsTheyAre() {
        const QByteArray head = "{\\rtf1\\ansi\r\n\\sectd {\\header \\pard antet [ALTCEVA]\\par "
                                "}\r\n{\\footer \\pard subsol\\par }\r\n";
        const QByteArray out = fill(head + "\\pard [NUME]\\par\r\n}\r\n", {{{"[NUME]", "Ion"}}});
        QVERIFY2(out.startsWith(head), out.constData());
    }

    // A body that makes a section of its own, with its page header, fills that header record by
    // record.
    void aSectionOfTheBodyTakesEachRecordsValues() {
        const QByteArray tpl =
            "{\\rtf1\\ansi\r\n\\pard Intro [NUME]\\par\r\n\\sect\\sectd{\\header\\pard antet "
            "[NR]\\par}\r\n\\pard text\\par\r\n}\r\n";
        const QByteArray out =
            fill(tpl, {{{"[NUME]", "Ion"}, {"[NR]", "7"}}, {{"[NUME]", "Ana"}, {"[NR]", "8"}}});
        QVERIFY2(balanced(out), out.constData());
        QCOMPARE(out.count("antet 7"), 1);
        QCOMPARE(out.count("antet 8"), 1);
        QVERIFY(out.indexOf("antet 7") < out.indexOf("ANA"));
    }

    // A template whose groups do not close exactly once makes no document at all.
    void unbalancedTemplatesAreRefused_data() {
        QTest::addColumn<QByteArray>("tpl");
        QTest::newRow("a closing brace too many")
            << QByteArray("{\\rtf1\r\n\\pard [NUME]\\par}\r\n\\pard rest\\par}\r\n");
        QTest::newRow("a closing brace too few") << QByteArray("{\\rtf1\r\n\\pard {\\b [NUME]\\par\r\n}\r\n");
        QTest::newRow("a second document after the first")
            << QByteArray("{\\rtf1\r\n\\pard a\\par}{\\rtf1 b}");
    }
    void unbalancedTemplatesAreRefused() {
        QFETCH(QByteArray, tpl);
        writeAll(path("t.rtf"), tpl);
        writeAll(path("out.rtf"), "old");
        TRTFReplace rtf;
        rtf.setRTFSursa(path("t.rtf"));
        rtf.setRTFDest(path("out.rtf"));
        QVERIFY(!rtf.BeginDocument());
        QCOMPARE(rtf.failure(), TRTFReplace::Failure::Unbalanced);
        QVERIFY(rtf.failureMessage().contains("t.rtf"));
        QVERIFY(!rtf.AppendBody());
        QVERIFY(!rtf.EndDocument());
        QCOMPARE(readAll(path("out.rtf")), QByteArray("old"));
        QCOMPARE(QDir(m_dir.path()).entryList({".*.part"}, QDir::Hidden | QDir::Files), QStringList());
    }

    // Lines of every length keep their order: a long one (a picture some writers put on one line)
    // after short ones still comes after them.
    void longLinesKeepTheirPlace() {
        const QByteArray picture = "{\\pict\\pngblip " + QByteArray(40000, 'a') + "}";
        const QByteArray out =
            fill("{\\rtf1\r\n\\pard [NUME]\\par\r\n" + picture + "\r\n\\pard b\\par\r\n}\r\n",
                 {{{"[NUME]", "Ion"}}});
        QCOMPARE(out, "{\\rtf1\r\n\\pard ION\\par\r\n" + picture + "\r\n\\pard b\\par\r\n}\r\n");
    }

    // The document appears at RTFDest only when it is whole: until EndDocument, and for ever when
    // the document is dropped unfinished, the file there stays as it was and nothing else is left.
    void onlyAWholeDocumentReplacesTheFileThere() {
        writeAll(path("t.rtf"), "{\\rtf1\r\n\\pard [NUME]\\par\r\n}\r\n");
        for (const bool finish : {false, true}) {
            writeAll(path("out.rtf"), "old");
            {
                TRTFReplace rtf;
                rtf.setRTFSursa(path("t.rtf"));
                rtf.setRTFDest(path("out.rtf"));
                QVERIFY(rtf.BeginDocument());
                rtf.AddPair("[NUME]", "Ion");
                QVERIFY(rtf.AppendBody());
                QCOMPARE(readAll(path("out.rtf")), QByteArray("old"));
                if (finish) QVERIFY(rtf.EndDocument());
            }
            QCOMPARE(readAll(path("out.rtf")),
                     finish ? QByteArray("{\\rtf1\r\n\\pard ION\\par\r\n}\r\n") : QByteArray("old"));
            QCOMPARE(QDir(m_dir.path()).entryList({".*.part"}, QDir::Hidden | QDir::Files), QStringList());
        }
        // a link at the destination is replaced, never written through
        writeAll(path("elsewhere.rtf"), "kept");
        QFile::remove(path("out.rtf"));
        QVERIFY(QFile::link(path("elsewhere.rtf"), path("out.rtf")));
        QVERIFY(fill("{\\rtf1\r\n\\pard [NUME]\\par\r\n}\r\n", {{{"[NUME]", "Ion"}}}).contains("ION"));
        QVERIFY(!QFileInfo(path("out.rtf")).isSymLink());
        QCOMPARE(readAll(path("elsewhere.rtf")), QByteArray("kept"));
    }

    // A value is never searched for the placeholders that come after it, however many there are.
    void valuesAreNeverSearchedAgain_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("times");
        QTest::newRow("a given name that reads like a placeholder") << QByteArray("[NUME] / [CNP]") << 1;
        QTest::newRow("thousands of places in one line") << QByteArray("[NUME][CNP]") << 20000;
    }
    void valuesAreNeverSearchedAgain() {
        QFETCH(QByteArray, line);
        QFETCH(int, times);
        const QByteArray out = body(line.repeated(times), {{"[NUME]", "[CNP] [cnp] Ion"}, {"[CNP]", "1234"}});
        const QByteArray once =
            line == "[NUME][CNP]" ? QByteArray("[CNP] [CNP] ION1234") : "[CNP] [CNP] ION / 1234";
        QCOMPARE(out, once.repeated(times));
    }

    // LibreOffice closes a run's group on the placeholder's own line, and spreads a table row over
    // several lines: the whole paragraph, or row, repeats, and the document stays balanced.
    void repeatedParagraphsAndRowsKeepTheirGroups_data() {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QByteArray>("unit"); // what must appear once per value
        QTest::newRow("paragraph")
            << QByteArray(
                   "\\par \\pard\\plain \\s0\\ql{\\loch\nCopil: [COPIL]}\n\\par \\pard\\plain {\\loch\nsf}\n")
            << QByteArray("\\pard\\plain \\s0\\ql{\\loch\r\nCopil: %1}\r\n\\par ");
        QTest::newRow("table row")
            << QByteArray("\\par \\trowd\\trql\\cellx4819\\cellx9638\\pard\\plain \\intbl\\ql{\\loch\n"
                          "[COPIL]}\\cell\\pard\\plain \\intbl\\ql{\\loch\n"
                          "[UAT]}\\cell\\row\\pard\\pard\\plain \\ql{\\loch\nsf}\n\\par ")
            << QByteArray("\\trowd\\trql\\cellx4819\\cellx9638\\pard\\plain \\intbl\\ql{\\loch\r\n"
                          "%1}\\cell\\pard\\plain \\intbl\\ql{\\loch\r\nX}\\cell\\row");
        QTest::newRow("Word row ending in a group of its own")
            << QByteArray(
                   "\\pard\\plain a\\par\r\n\\trowd\\cellx3000\\pard\\plain \\intbl {\\f0 \r\n[COPIL]\\cell }"
                   "\\pard\\plain \\intbl {\\trowd \\cellx3000\\row }\r\n\\pard sf\\par\r\n")
            << QByteArray("\\trowd\\cellx3000\\pard\\plain \\intbl {\\f0 \r\n%1\\cell }"
                          "\\pard\\plain \\intbl {\\trowd \\cellx3000\\row }");
    }
    void repeatedParagraphsAndRowsKeepTheirGroups() {
        QFETCH(QByteArray, part);
        QFETCH(QByteArray, unit);
        for (const bool until : {false, true}) { // the body in full, and up to a marker it lacks
            const QByteArray out =
                fill("{\\rtf1\\ansi\n\\pard\\plain {\\loch\n[UAT]}\n" + part + "}\n",
                     {{{"[UAT]", "x"}, {"[COPIL]", "Ana"}, {"[COPIL]", "Dan"}, {"[COPIL]", "Ion"}}}, until);
            QVERIFY2(balanced(out), out.constData());
            QByteArray rows;
            for (const char* name : {"ANA", "DAN", "ION"})
                rows += QString::fromLatin1(unit).arg(QLatin1String(name)).toLatin1() + "\r\n";
            QVERIFY2(out.contains(rows), out.constData());
            QCOMPARE(out.count("sf"), 1);
            QVERIFY(!out.contains('['));
        }
    }

    // A repeated key on a line that opens a group no paragraph or row end closes, or a key that is
    // a brace: the document still closes its groups exactly once.
    void whatCannotRepeatWholeIsWrittenOnce() {
        const QByteArray out = fill("{\\rtf1\r\n\\pard x {\\b [COPIL]\r\ny}\r\n}\r\n",
                                    {{{"[COPIL]", "Ana"}, {"[COPIL]", "Dan"}, {"}", "z"}, {"\\", "w"}}});
        QVERIFY2(balanced(out), out.constData());
        QCOMPARE(out.count("ANA"), 1);
        // the body opening with a group of its own, and the repeated paragraph reaching back into it
        const QByteArray grouped =
            fill("{\\rtf1\r\n{\\f0 \\pard a\\par}\r\n{\\loch\r\n[COPIL]}\r\n\\par b\r\n}\r\n",
                 {{{"[COPIL]", "Ana"}, {"[COPIL]", "Dan"}}});
        QVERIFY2(balanced(grouped), grouped.constData());
        QCOMPARE(grouped.count("ANA") + grouped.count("DAN"), 2);
        // groups opened and closed before the body's first paragraph, inside the body's own group
        const QByteArray early =
            fill("{\\rtf1\r\n{\\x \r\n{\\y\r\n[COPIL]}\r\n\\par a \\pard b\\par}\r\n}\r\n",
                 {{{"[COPIL]", "Ana"}, {"[COPIL]", "Dan"}}});
        QVERIFY2(balanced(early), early.constData());
        // a key matching the text of a control symbol ("\\]") leaves it alone
        const QByteArray symbol =
            fill("{\\rtf1\r\n\\pard x\\]y]\\par\r\n}\r\n", {{{"]", QString::fromUtf8("{ă}")}}});
        QVERIFY2(balanced(symbol), symbol.constData());
        QVERIFY2(symbol.contains("x\\]y"), symbol.constData());
    }

    void beginDocumentRefusesWhatCannotBeATemplateOrADocument_data() {
        QTest::addColumn<QByteArray>("tpl"); // null: no template file
        QTest::addColumn<QString>("dest");
        QTest::newRow("template missing") << QByteArray() << "out.rtf";
        QTest::newRow("template empty") << QByteArray("") << "out.rtf";
        QTest::newRow("template without a body")
            << QByteArray("{\\rtf1 {\\fonttbl{\\f0 Arial;}} text}") << "out.rtf";
        QTest::newRow("document folder missing")
            << QByteArray("{\\rtf1\r\n\\pard x\r\n}") << "nofolder/out.rtf";
        QTest::newRow("document over its own template") << QByteArray("{\\rtf1\r\n\\pard x\r\n}") << "t.rtf";
    }
    void beginDocumentRefusesWhatCannotBeATemplateOrADocument() {
        QFETCH(QByteArray, tpl);
        QFETCH(QString, dest);
        QFile::remove(path("t.rtf"));
        QFile::remove(path("out.rtf"));
        if (!tpl.isNull()) writeAll(path("t.rtf"), tpl);
        TRTFReplace rtf;
        rtf.setRTFSursa(path("t.rtf"));
        rtf.setRTFDest(path(dest));
        QVERIFY(!rtf.BeginDocument());
        QVERIFY(!QFile::exists(path("out.rtf")));
        if (!tpl.isNull()) QCOMPARE(readAll(path("t.rtf")), tpl);
    }

    // A document still open in another program cannot be replaced: the next number is taken.
    void destinationSkipsDocumentsHeldOpen() {
        const QString base = path("Dispozitie");
        writeAll(base + "0.rtf", "{\\rtf1 open}");
        writeAll(base + "1.rtf", "{\\rtf1 old}");
        QProcess holder;
        holder.start(FORNIXA_BINARY_DIR "/tests/support/hold-open", {base + "0.rtf", "30"});
        QVERIFY(holder.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!fx::platform::isFileInUse(base + "0.rtf") && waited.elapsed() < 5000)
            QThread::msleep(20);
        QVERIFY(fx::platform::isFileInUse(base + "0.rtf"));

        TRTFReplace rtf;
        QVERIFY(rtf.SetDestination(base));
        QCOMPARE(rtf.RTFDest(), base + "1.rtf");
        QVERIFY(!QFile::exists(base + "1.rtf")); // the old document of that number went
        QCOMPARE(readAll(base + "0.rtf"), QByteArray("{\\rtf1 open}"));
        holder.kill();
        holder.waitForFinished();

        // all hundred numbers held (as an office program marks its open documents): refused
        const QString other = path("Referat");
        for (int n = 0; n <= 99; ++n) {
            writeAll(other + QString::number(n) + ".rtf", "x");
            writeAll(path(".~lock.Referat" + QString::number(n) + ".rtf#"), "held");
        }
        QVERIFY(!rtf.SetDestination(other));
        QCOMPARE(rtf.RTFDest(), base + "1.rtf");
    }

    void openDocumentShowsOnlyAnExistingDocument_data() {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<bool>("opened");
        QTest::newRow("existing document") << path("shown.rtf") << true;
        QTest::newRow("no document chosen") << QString() << false;
        QTest::newRow("no folder part") << QString("shown.rtf") << false;
        QTest::newRow("document missing") << path("missing.rtf") << false;
    }
    void openDocumentShowsOnlyAnExistingDocument() {
        QFETCH(QString, dest);
        QFETCH(bool, opened);
        writeAll(path("shown.rtf"), "{\\rtf1 x}");
        TRTFReplace rtf;
        rtf.setRTFDest(dest);
        fx::test::ScriptedPrompts prompts; // any message would be a fault of the filler
        if (opened) prompts.expectOpenInDesktop(dest).ofExistingFile();
        QCOMPARE(rtf.OpenDocument(prompts), opened);
        prompts.verify();
    }
};

QTEST_GUILESS_MAIN(TRTFReplaceTest)
#include "TRTFReplaceTest.moc"
