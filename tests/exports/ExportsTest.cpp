// The exports' rules one by one: the value formats, who is an adult, the request identifier, the
// split of the F2201 files, the files of an earlier request, and failed writes that must leave
// no file (a full disk, a folder that refuses files), each proven with xmllint or the bytes on
// disk.

#include "ExportsFixture.h"
#include "XmlLint.h"
#include "support/ChildProcess.h"

#include "base/Progress.h"
#include "reports/AjpisReport.h"
#include "reports/AnpisExport.h"
#include "reports/ExportCheck.h"
#include "reports/ExportError.h"
#include "reports/ExportValues.h"
#include "reports/F2201Export.h"
#include "reports/XmlSchema.h"
#include "reports/XmlWriter.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamWriter>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace fx;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A CNP whose birth date is `born` (control digit not computed: only the date matters here).
QString cnpBornOn(const QDate& born) {
    const QChar sex = born.year() >= 2000 ? QLatin1Char('5') : QLatin1Char('1');
    return sex + born.toString(QStringLiteral("yyMMdd")) + QStringLiteral("400011");
}

// How a full disk or a refusing folder is made for a child process.
enum class Trap { SmallTmpfs, ReadOnlyTmpfs };

// In a child process: `folder` becomes a small (16 KB) tmpfs in a mount namespace of the child's
// own (nobody else sees it), prepare() puts the earlier files there, and for ReadOnlyTmpfs it is
// then made read-only; body(folder) runs there. When the machine allows no mount, a full disk is
// stood for by a file size limit of 16 KB (RLIMIT_FSIZE), and a refusing folder by a folder
// path under a regular file (FORNIXA_TEST_NO_MOUNT=1 takes that way here too). Returns the child's exit code
// (body's) and tells in `how` which way was taken.
int inTrap(Trap trap, const QString& folder, QString& how, const std::function<bool()>& prepare,
           const std::function<int(const QString& folder)>& body) {
    const QByteArray path = QFile::encodeName(folder);
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return 99;
    const pid_t pid = test::spawn([&] {
        ::close(pipeFd[0]);
        char mode = 'm';
        QString target = folder;
        // FORNIXA_TEST_NO_MOUNT=1 takes the other way, as on a machine that allows no mount
        const bool mounted = !qEnvironmentVariableIntValue("FORNIXA_TEST_NO_MOUNT") &&
                             ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=16k") == 0;
        if (!prepare()) return 97;
        if (mounted && trap == Trap::ReadOnlyTmpfs &&
            ::mount("tmpfs", path.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16k") != 0)
            return 96;
        if (!mounted) {
            if (trap == Trap::SmallTmpfs) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{16 * 1024, 16 * 1024};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 98;
                mode = 'r';
            } else {
                mode = 'f';
                target = folder + QStringLiteral("/plain.txt/folder");
                QFile plain(folder + QStringLiteral("/plain.txt"));
                if (!plain.open(QIODevice::WriteOnly)) return 95;
            }
        }
        (void)!::write(pipeFd[1], &mode, 1);
        ::close(pipeFd[1]);
        return body(target);
    });
    ::close(pipeFd[1]);
    char mode = '?';
    (void)!::read(pipeFd[0], &mode, 1);
    ::close(pipeFd[0]);
    how = mode == 'm'   ? QStringLiteral("tmpfs in a private mount namespace")
          : mode == 'r' ? QStringLiteral("RLIMIT_FSIZE of 16 KB")
                        : QStringLiteral("a folder under a regular file");
    return test::waitFor(pid);
}

// The expected file of a hand-made month for the schema with every `from` made `to`; *problem says
// what is wrong when the file was not valid as it stood (for xmllint or the program's own check) or
// does not hold `from`.
QByteArray mutated(const QString& schema, const QString& from, const QString& to, QString* problem) {
    const QString file = schema == QLatin1String("F2201.xsd") ? QStringLiteral("F2201_1.xml")
                                                              : QStringLiteral("Date_13548146v2.xml");
    QByteArray bytes = readAll(QStringLiteral(FORNIXA_FIXTURES "/exports/ianuarie/expected/") + file);
    bytes.replace("file:/OUT/", "file:/tmp/");
    if (!test::XmlLint::validate(bytes, schema).valid)
        *problem = QStringLiteral("the expected file is not valid");
    else if (!XmlSchema::carried(schema).validate(XmlDocument::parse(bytes)).isEmpty())
        *problem = QStringLiteral("the program's check does not take the expected file");
    else if (!bytes.contains(from.toUtf8()))
        *problem = from + QStringLiteral(" is not in the file");
    return bytes.replace(from.toUtf8(), to.toUtf8());
}

// The AJPIS package of the working month alone, into folder.
AjpisRequest workingMonthPackage(const test::ExportsFixture& f, const QString& folder) {
    AjpisRequest request;
    const int month = f.ctx.workingMonthCode();
    request.from = request.to = QDate(month / 12, month % 12 + 1, 1);
    request.chosenFolder = folder;
    return request;
}

// Applications with a household of four each, enough for a few tens of kilobytes of XML.
void addHouseholds(test::ExportsFixture& f, int count) {
    QList<QVariantList> apps, members;
    for (int i = 1; i <= count; ++i) {
        apps.append({i, f.month(), i, QStringLiteral("APROBAT"), QStringLiteral("1851231400018"),
                     QStringLiteral("POPESCU ION %1").arg(i), 4, QStringLiteral("LIVADA"),
                     QStringLiteral("Str. Lunga nr. %1").arg(i), 250});
        for (int m = 0; m < 4; ++m)
            members.append({i * 10 + m, i, QStringLiteral("POPESCU MEMBRU %1").arg(m),
                            QStringLiteral("2850315120013"),
                            m == 0 ? QStringLiteral("beneficiar") : QStringLiteral("adult")});
    }
    f.insertMany(QStringLiteral("Cereri"),
                 {"NRCRT", "LUNACRT", "NR_CERE", "STATUT", "CNP", "SUBSEMN", "NR_MEMBRI", "LOCALIT", "ADRESA",
                  "TOTAL"},
                 apps);
    f.insertMany(QStringLiteral("Oameni"), {"NROM", "NRCRT", "TITULAR", "CNP", "CALITATE"}, members);
}

} // namespace

class ExportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void generalNumbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 250.0 << "250";
        QTest::newRow("one decimal") << 87.5 << "87.5";
        QTest::newRow("two decimals") << 1234.25 << "1234.25";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("15 significant digits") << 250.0 / 3.0 << "83.3333333333333";
        QTest::newRow("binary noise dropped") << 83.33 / 250 * 100 << "33.332";
        QTest::newRow("large, no exponent") << 1e15 << "1000000000000000";
        QTest::newRow("small, no exponent") << 0.00001 << "0.00001";
        QTest::newRow("no thousands separator") << 1234567.0 << "1234567";
        QTest::newRow("a cent") << 0.01 << "0.01";
        QTest::newRow("ten cents") << 617.1 << "617.1";
        QTest::newRow("a stored 617.13") << 617.13 << "617.13";
        QTest::newRow("negative cents") << -0.05 << "-0.05";
        QTest::newRow("three decimals") << 0.125 << "0.125";
    }
    void generalNumbers() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(generalNumber(value), text);
    }

    void valuesOfTheTables() {
        QCOMPARE(generalNumber(QVariant()), QString());
        QCOMPARE(wholeNumber(QVariant()), QString());
        QCOMPARE(wholeNumber(QVariant(qlonglong(1002))), QStringLiteral("1002"));
        QCOMPARE(exportDate(QVariant(QStringLiteral("2023-11-05"))), QStringLiteral("05.11.2023"));
        QCOMPARE(exportDate(QVariant()), QString());
        // the characters XML cannot carry go, everything else (Romanian letters too) stays
        QCOMPARE(xmlText(QString::fromUtf8("Ş\x01"
                                           "A\tB\x1f"
                                           "Ţ")),
                 QString::fromUtf8("ŞA\tBŢ"));
        QCOMPARE(xmlText(QString(QChar(0xD800)) + QStringLiteral("x")), QStringLiteral("x"));
    }

    // The exports' writer writes byte for byte what QXmlStreamWriter (indented by two) writes for
    // the same calls with the values cleaned by xmlText(): a long random run of elements, empty
    // elements, ends and attributes of every kind, the texts cut from one holding every UTF-16
    // code unit (cuts through surrogate pairs included) or random bytes (malformed UTF-8 too).
    void writerWritesWhatQtWrites() {
        QString every;
        for (char32_t c = 1; c <= 0xFFFF; ++c)
            every += QChar(char16_t(c));
        every += QString::fromUtf8("Bl. A&B <parter>, \"x\"\t\r\n ȘŢ😀 'y'");
        QRandomGenerator random(2201);
        auto someText = [&] {
            const qsizetype length = random.bounded(24);
            return every.mid(random.bounded(int(every.size())), length);
        };
        auto between = [&](double from, double to) { return from + random.generateDouble() * (to - from); };
        auto someBytes = [&] {
            QByteArray b;
            for (int n = random.bounded(12); n > 0; --n)
                b += char(random.bounded(3) ? random.bounded(0x20, 0x7f) : random.bounded(256));
            return b;
        };

        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter qt(&buffer);
        qt.setAutoFormatting(true);
        qt.setAutoFormattingIndent(2);
        XmlWriter ours("");
        const QList<QByteArray> names{"date", "cereri", "persoaneM", "x"};
        int open = 0;            // elements started and not ended
        bool inStartTag = false; // attributes may follow
        auto element = [&](bool empty) {
            const QByteArray& name = names[random.bounded(int(names.size()))];
            if (empty) {
                qt.writeEmptyElement(QString::fromLatin1(name));
                ours.empty(name);
            } else {
                qt.writeStartElement(QString::fromLatin1(name));
                ours.start(name);
                ++open;
            }
            inStartTag = true;
        };
        element(false);
        for (int i = 0; i < 20000; ++i) {
            const int what = random.bounded(10);
            if (what == 0 || what == 1) {
                element(what == 1);
            } else if (what == 2 && open > 1) {
                qt.writeEndElement();
                ours.end();
                --open;
                inStartTag = false;
            } else if (inStartTag) {
                const QByteArray name = "a" + QByteArray::number(i);
                const QString qname = QString::fromLatin1(name);
                switch (what) {
                case 3:
                case 4: {
                    const QString text = someText();
                    qt.writeAttribute(qname, xmlText(text));
                    ours.attr(name, text);
                    break;
                }
                case 5: {
                    const QByteArray bytes = someBytes();
                    qt.writeAttribute(qname, xmlText(QString::fromUtf8(bytes)));
                    ours.attr(name, bytes);
                    break;
                }
                case 6: {
                    const QByteArray bytes = someBytes();
                    sql::ValueView v;
                    const int type = random.bounded(4);
                    if (type == 0) {
                        v.type = sql::ValueView::Text;
                        v.bytes = bytes;
                    } else if (type == 1) {
                        v.type = sql::ValueView::Integer;
                        v.integer = qint64(random.generate64());
                    } else if (type == 2) {
                        v.type = sql::ValueView::Real;
                        v.real = between(-1e6, 1e6);
                    }
                    qt.writeAttribute(qname, xmlText(v.toVariant()));
                    ours.attr(name, v);
                    break;
                }
                case 7: {
                    const double value = random.bounded(2) ? double(random.bounded(-100000, 100000)) / 100
                                                           : between(-1e16, 1e16) / random.bounded(1, 1000);
                    qt.writeAttribute(qname, generalNumber(value));
                    ours.number(name, value);
                    break;
                }
                case 8: {
                    const qint64 value = qint64(random.generate64());
                    qt.writeAttribute(qname, QString::number(value));
                    ours.integer(name, value);
                    break;
                }
                default: {
                    const QDate date =
                        random.bounded(5) ? QDate(1900, 1, 1).addDays(random.bounded(60000)) : QDate();
                    qt.writeAttribute(qname, date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy"))
                                                            : QString());
                    ours.date(name, date);
                }
                }
            }
        }
        qt.writeEndDocument();
        ours.endDocument();
        QVERIFY(!qt.hasError());
        QVERIFY(expected.size() > 500000);
        QCOMPARE(ours.bytes().toByteArray(), expected);
    }

    // The message after an export names the applications once each, a few of them.
    void checkMessage_data() {
        QTest::addColumn<QList<qint64>>("numbers"); // of the problems, in order
        QTest::addColumn<QString>("text");
        const QString open = QStringLiteral("\rLe vedeti in lista care se deschide.");
        QTest::newRow("none") << QList<qint64>{} << QString();
        QTest::newRow("one") << QList<qint64>{5} << "\rAgentia ar refuza 1 cerere, nr. 5." + open;
        QTest::newRow("an application twice")
            << QList<qint64>{5, 5, 9} << "\rAgentia ar refuza 2 cereri, nr. 5, 9." + open;
        QTest::newRow("more than it names")
            << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
            << "\rAgentia ar refuza 10 cereri, nr. 1, 2, 3, 4, 5, 6, 7, 8 si altele." + open;
    }
    void checkMessage() {
        QFETCH(QList<qint64>, numbers);
        QFETCH(QString, text);
        QList<ExportProblem> problems;
        for (const qint64 n : numbers)
            problems.append({n, QStringLiteral("adresa necompletata")});
        QCOMPARE(ExportCheckMessage::text(problems), text);
    }

    // One person applies once a month: the same applicant's code on two applications in force
    // (whatever their names) is listed at each, naming the other; a rejected one does not count.
    void checkSameApplicantTwice() {
        test::ExportsFixture f;
        addHouseholds(f, 3);
        f.ctx.db->exec(QStringLiteral(
            "UPDATE Cereri SET CNP = '2850315120013', SUBSEMN = 'ALT NUME' WHERE NR_CERE = 3"));
        f.insertMany(QStringLiteral("Cereri"), {"NRCRT", "LUNACRT", "NR_CERE", "STATUT", "CNP"},
                     {{90, f.month(), 9, QStringLiteral("RESPINS"), QStringLiteral("1851231400018")}});
        f.ctx.db->exec(QStringLiteral("UPDATE Cereri SET CNP = '2850315120013' WHERE NR_CERE = 1"));
        QList<ExportProblem> same;
        for (const ExportProblem& p : checkBeforeSending(f.ctx))
            if (p.text.startsWith(QStringLiteral("acelasi CNP"))) same.append(p);
        QCOMPARE(same, (QList<ExportProblem>{{1, "acelasi CNP al solicitantului ca la cererea nr. 3"},
                                             {3, "acelasi CNP al solicitantului ca la cererea nr. 1"}}));
    }

    void adults_data() {
        const QDate today(2026, 12, 14);
        QTest::addColumn<QString>("cnp");
        QTest::addColumn<bool>("adult");
        QTest::newRow("18 today") << cnpBornOn(today.addYears(-18)) << false;
        QTest::newRow("18 yesterday") << cnpBornOn(today.addYears(-18).addDays(-1)) << true;
        QTest::newRow("18 tomorrow") << cnpBornOn(today.addYears(-18).addDays(1)) << false;
        QTest::newRow("a child") << cnpBornOn(QDate(2015, 6, 1)) << false;
        QTest::newRow("born in the 1900s") << QStringLiteral("1851231400018") << true;
        QTest::newRow("shorter than 7") << QStringLiteral("123456") << true;
        QTest::newRow("letters in the date") << QStringLiteral("50812A4400011") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("digits but no date") << QStringLiteral("5081399400011") << true;
    }
    void adults() {
        QFETCH(QString, cnp);
        QFETCH(bool, adult);
        QCOMPARE(isF2201Adult(cnp, QDate(2026, 12, 14)), adult);
    }

    // A 29 February birthday turns 18 on 1 March of a common year.
    void leapDayBirthday() {
        const QString cnp = QStringLiteral("5080229400011");
        QVERIFY(!isF2201Adult(cnp, QDate(2026, 2, 28)));
        QVERIFY(isF2201Adult(cnp, QDate(2026, 3, 2)));
    }

    // Whole days since 30.12.1899 less 2017, and the time of day, at 10,000,000 a day (checked
    // against Python's datetime arithmetic).
    void requestIdentifier_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("base");
        QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 15), QTime(0, 0)) << qint64(432890000000);
        QTest::newRow("half past ten")
            << QDateTime(QDate(2024, 1, 15), QTime(10, 30)) << qint64(432894375000);
        QTest::newRow("a second before midnight")
            << QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)) << qint64(443539999884);
    }
    void requestIdentifier() {
        QFETCH(QDateTime, now);
        QFETCH(qint64, base);
        QCOMPARE(f2201RequestBase(now), base);
    }

    // 500 persons fit in one file; the 501st begins the second; the 1002nd the third. Positions
    // count the minors too, and a file of only minors still has its root. Two documents begun in
    // the same minute carry the same time and consecutive identifiers.
    void split_data() {
        QTest::addColumn<int>("persons");
        QTest::addColumn<QList<int>>("minors");  // positions of minors
        QTest::addColumn<QList<int>>("perFile"); // persons written per file
        QTest::newRow("500") << 500 << QList<int>{} << QList<int>{500};
        QTest::newRow("501") << 501 << QList<int>{} << QList<int>{500, 1};
        QTest::newRow("1002") << 1002 << QList<int>{} << QList<int>{500, 501, 1};
        QTest::newRow("501st a minor") << 501 << QList<int>{501} << QList<int>{500, 0};
        QTest::newRow("minors only") << 3 << QList<int>{1, 2, 3} << QList<int>{0};
    }
    void split() {
        QFETCH(int, persons);
        QFETCH(QList<int>, minors);
        QFETCH(QList<int>, perFile);
        test::ExportsFixture f;
        QList<F2201Person> list;
        for (int i = 1; i <= persons; ++i)
            list.append({QStringLiteral("P %1").arg(i),
                         minors.contains(i) ? cnpBornOn(QDate(2015, 1, 1)) : QStringLiteral("1851231400018"),
                         i, QDate(2026, 11, 2)});
        const QString out = f.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        NullProgress progress;
        const F2201Export done = writeF2201Xml(f.ctx, list, out, progress);
        QCOMPARE(progress.maximum(), persons / 10);
        QCOMPARE(progress.position(), qMin(persons / 10, (persons + 1) / 10));

        QStringList names;
        for (int n = 1; n <= perFile.size(); ++n)
            names << F2201Export::fileName(n);
        QCOMPARE(filesIn(out), names);
        QCOMPARE(done.written, persons - int(minors.size()));
        const qint64 base = f2201RequestBase(f.ctx.now());
        int first = 1;
        for (int n = 1; n <= perFile.size(); ++n) {
            const QString path = out + QLatin1Char('/') + F2201Export::fileName(n);
            QVERIFY2(test::XmlLint::validateFile(path, QStringLiteral("F2201.xsd")).valid, qPrintable(path));
            QCOMPARE(test::XmlLint::count(path, QStringLiteral("count(//*[local-name()='persoane'])")),
                     perFile[n - 1]);
            const QString text = QString::fromUtf8(readAll(path));
            QVERIFY(text.contains(QStringLiteral("Req_id=\"%1\"").arg(base + n)));
            QVERIFY(text.contains(QStringLiteral("Data_creare_mesaj=\"202612141000\"")));
            // the file's positions: 1-500, then 501 each
            const int last = n == 1 ? 500 : first + 500;
            if (perFile[n - 1] > 0) {
                QVERIFY(text.contains(QStringLiteral("nr_dosar=\"%1\"").arg(first)));
                QVERIFY(!text.contains(QStringLiteral("nr_dosar=\"%1\"").arg(last + 1)));
            }
            first = last + 1;
        }
    }

    // Files of an earlier, longer request are removed, so that the folder holds one request;
    // other files stay.
    void earlierRequest() {
        test::ExportsFixture f;
        const QString out = f.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        for (const char* name : {"F2201_1.xml", "F2201_2.xml", "F2201_3.xml", "F2201_5.xml", "Altceva.xml"})
            writeFile(out + QLatin1Char('/') + QLatin1String(name), "old");
        QList<F2201Person> list;
        for (int i = 1; i <= 600; ++i)
            list.append({QStringLiteral("P"), QStringLiteral("1851231400018"), i, QDate(2026, 11, 2)});
        NullProgress progress;
        writeF2201Xml(f.ctx, list, out, progress);
        // F2201_5 is not part of the sequence that ends at 3
        QCOMPARE(filesIn(out), QStringList({"Altceva.xml", "F2201_1.xml", "F2201_2.xml", "F2201_5.xml"}));
        QVERIFY(readAll(out + QStringLiteral("/F2201_2.xml")).startsWith("<?xml"));
        QCOMPARE(readAll(out + QStringLiteral("/Altceva.xml")), QByteArray("old"));
    }

    // A file of the data set is never written over, nor removed as part of an earlier request:
    // the data folder holding an earlier export, or a link to a table under the export's name.
    void dataSetDestination_data() {
        QTest::addColumn<bool>("f2201");
        QTest::addColumn<bool>("link");
        QTest::newRow("ANPIS into the data folder") << false << false;
        QTest::newRow("F2201 into the data folder") << true << false;
        QTest::newRow("ANPIS over a link to Cereri.dbf") << false << true;
        QTest::newRow("F2201 over a link to Cereri.dbf") << true << true;
    }
    void dataSetDestination() {
        QFETCH(bool, f2201);
        QFETCH(bool, link);
        test::ExportsFixture f;
        addHouseholds(f, 2);
        const QString name =
            f2201 ? F2201Export::fileName(link ? 1 : 2) : AnpisExport::fileName(f.ctx.settings.codFiscal);
        QString folder = f.ctx.folders.data;
        if (link) {
            folder = f.dir.filePath(QStringLiteral("out"));
            QDir().mkpath(folder);
            QVERIFY(QFile::link(f.ctx.tablePath(QStringLiteral("Cereri")), folder + QLatin1Char('/') + name));
        } else
            writeFile(folder + QLatin1Char('/') + name, "earlier");
        const QStringList before = filesIn(folder);
        const QByteArray table = readAll(f.ctx.tablePath(QStringLiteral("Cereri")));
        NullProgress progress;
        if (f2201)
            QCOMPARE(writeF2201Xml(f.ctx, f2201Persons(f.ctx), folder, progress).outcome,
                     F2201Export::Outcome::DataSetDestination);
        else
            QCOMPARE(writeAnpisXml(f.ctx, folder, progress).outcome,
                     AnpisExport::Outcome::DataSetDestination);
        QCOMPARE(filesIn(folder), before);
        QCOMPARE(readAll(f.ctx.tablePath(QStringLiteral("Cereri"))), table);
        if (!link) QCOMPARE(readAll(folder + QLatin1Char('/') + name), QByteArray("earlier"));
    }

    // The schemas check something: each refuses a file broken in one place.
    void schemasRefuse_data() {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("ANPIS: a constant changed") << "ANPIS.xsd"
                                                   << "tipci=\"CI\""
                                                   << "tipci=\"BI\"";
        QTest::newRow("ANPIS: a number with a comma") << "ANPIS.xsd"
                                                      << "vt=\"87.5\""
                                                      << "vt=\"87,5\"";
        QTest::newRow("ANPIS: a date the other way") << "ANPIS.xsd"
                                                     << "datareg=\"30.09.2023\""
                                                     << "datareg=\"2023-09-30\"";
        QTest::newRow("ANPIS: an attribute missing") << "ANPIS.xsd"
                                                     << " nrcam=\"2\""
                                                     << "";
        QTest::newRow("ANPIS: an element missing") << "ANPIS.xsd"
                                                   << "<venituriC codv=\"31\" sumav=\"87.5\"/>"
                                                   << "";
        QTest::newRow("ANPIS: a fifth supplement")
            << "ANPIS.xsd"
            << "</drepturi>"
            << "<drepturiSup cnpctr=\"1\" tipaj=\"gaz\" furnizor=\"\" codabonat=\"\" codloc=\"\" suma=\"1\" "
               "nrdisp=\"\" datadisp=\"\"/><drepturiSup cnpctr=\"1\" tipaj=\"gaz\" furnizor=\"\" "
               "codabonat=\"\" "
               "codloc=\"\" suma=\"1\" nrdisp=\"\" datadisp=\"\"/><drepturiSup cnpctr=\"1\" tipaj=\"gaz\" "
               "furnizor=\"\" codabonat=\"\" codloc=\"\" suma=\"1\" nrdisp=\"\" datadisp=\"\"/><drepturiSup "
               "cnpctr=\"1\" tipaj=\"gaz\" furnizor=\"\" codabonat=\"\" codloc=\"\" suma=\"1\" nrdisp=\"\" "
               "datadisp=\"\"/><drepturiSup cnpctr=\"1\" tipaj=\"gaz\" furnizor=\"\" codabonat=\"\" "
               "codloc=\"\" "
               "suma=\"1\" nrdisp=\"\" datadisp=\"\"/></drepturi>";
        // the value formats the exports write, and nothing else
        const auto forbidden = [](const char* name, const char* schema, const char* from, const char* to) {
            QTest::newRow(name) << schema << from << to;
        };
        forbidden("ANPIS: trailing zeros after the point", "ANPIS.xsd", "vt=\"87.5\"", "vt=\"87.50\"");
        forbidden("ANPIS: 1234.50", "ANPIS.xsd", "vt=\"1234.25\"", "vt=\"1234.50\"");
        forbidden("ANPIS: decimals of a whole amount", "ANPIS.xsd", "valref=\"250\"", "valref=\"250.00\"");
        forbidden("ANPIS: 1125.00", "ANPIS.xsd", "valref=\"125\"", "valref=\"1125.00\"");
        forbidden("ANPIS: a zero in front", "ANPIS.xsd", "vt=\"1234.25\"", "vt=\"01234.25\"");
        forbidden("ANPIS: a whole number with a zero in front", "ANPIS.xsd", "nrcop=\"1\"", "nrcop=\"01\"");
        forbidden("ANPIS: a count with a sign", "ANPIS.xsd", "idCerere=\"1\"", "idCerere=\"+1\"");
        forbidden("ANPIS: members counted with a zero in front", "ANPIS.xsd", "nrpersoane=\"3\"",
                  "nrpersoane=\"03\"");
        forbidden("ANPIS: a supplement of 0", "ANPIS.xsd", "suma=\"20\"", "suma=\"0\"");
        forbidden("ANPIS: a supplement of 0.4", "ANPIS.xsd", "suma=\"0.6\"", "suma=\"0.4\"");
        forbidden("ANPIS: a supplement below 0", "ANPIS.xsd", "suma=\"20\"", "suma=\"-20\"");
        forbidden("ANPIS: a supplement left empty", "ANPIS.xsd", "suma=\"20\"", "suma=\"\"");
        forbidden("ANPIS: 31 February", "ANPIS.xsd", "datareg=\"30.09.2023\"", "datareg=\"31.02.2023\"");
        forbidden("ANPIS: 31 April", "ANPIS.xsd", "datadisp=\"10.10.2023\"", "datadisp=\"31.04.2023\"");
        forbidden("ANPIS: a county not in the list", "ANPIS.xsd", "judet=\"ALBA\"", "judet=\"Alba\"");
        forbidden("ANPIS: no town hall", "ANPIS.xsd", "cifuat=\"13548146\"", "cifuat=\"\"");
        forbidden("ANPIS: a civil status that is no code", "ANPIS.xsd", "stareciv=\"V\"",
                  "stareciv=\"vaduva\"");
        forbidden("ANPIS: a relation that is no role", "ANPIS.xsd", "reltit=\"copil\"", "reltit=\"fiica\"");
        forbidden("F2201: month 13", "F2201.xsd", "Data_creare_mesaj=\"202401151030\"",
                  "Data_creare_mesaj=\"202413151030\"");
        forbidden("F2201: 30 February", "F2201.xsd", "Data_creare_mesaj=\"202401151030\"",
                  "Data_creare_mesaj=\"202402301030\"");
        forbidden("F2201: 31 June", "F2201.xsd", "Data_creare_mesaj=\"202401151030\"",
                  "Data_creare_mesaj=\"202406311030\"");
        forbidden("F2201: hour 24", "F2201.xsd", "Data_creare_mesaj=\"202401151030\"",
                  "Data_creare_mesaj=\"202401152430\"");
        forbidden("F2201: minute 60", "F2201.xsd", "Data_creare_mesaj=\"202401151030\"",
                  "Data_creare_mesaj=\"202401151060\"");
        forbidden("F2201: day 00", "F2201.xsd", "Data_creare_mesaj=\"202401151030\"",
                  "Data_creare_mesaj=\"202401001030\"");
        forbidden("F2201: an identifier with a zero in front", "F2201.xsd", "Req_id=\"432894375001\"",
                  "Req_id=\"0432894375001\"");
        forbidden("F2201: a file number with a zero in front", "F2201.xsd", "nr_dosar=\"1\"",
                  "nr_dosar=\"01\"");
        forbidden("F2201: 31 September", "F2201.xsd", "data_dosar=\"30.09.2023\"",
                  "data_dosar=\"31.09.2023\"");
        forbidden("F2201: no town hall", "F2201.xsd", "Cui_primarie=\"13548146\"", "Cui_primarie=\"\"");
        QTest::newRow("F2201: another namespace") << "F2201.xsd"
                                                  << "mfp:anaf:dgti:primarii:formulare:v1\""
                                                  << "mfp:anaf:dgti:banci:formulare:v1\"";
        QTest::newRow("F2201: a reason other than 2") << "F2201.xsd"
                                                      << "motiv=\"2\""
                                                      << "motiv=\"3\"";
        QTest::newRow("F2201: a time of 10 digits") << "F2201.xsd"
                                                    << "Data_creare_mesaj=\"202401151030\""
                                                    << "Data_creare_mesaj=\"2401151030\"";
        QTest::newRow("F2201: an identifier with a point") << "F2201.xsd"
                                                           << "Req_id=\"432894375001\""
                                                           << "Req_id=\"432894375001.5\"";
    }
    // ... and take every value the exports may write at the edges of those rules.
    void schemasAccept_data() {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const auto allowed = [](const char* name, const char* schema, const char* from, const char* to) {
            QTest::newRow(name) << schema << from << to;
        };
        allowed("ANPIS: a supplement of 0.5", "ANPIS.xsd", "suma=\"0.6\"", "suma=\"0.5\"");
        allowed("ANPIS: a supplement of 12.05", "ANPIS.xsd", "suma=\"0.6\"", "suma=\"12.05\"");
        allowed("ANPIS: an income of 0", "ANPIS.xsd", "vt=\"87.5\"", "vt=\"0\"");
        allowed("ANPIS: an income below 1", "ANPIS.xsd", "vt=\"87.5\"", "vt=\"0.25\"");
        allowed("ANPIS: 29 February", "ANPIS.xsd", "datareg=\"30.09.2023\"", "datareg=\"29.02.2024\"");
        allowed("ANPIS: 31 December", "ANPIS.xsd", "datareg=\"30.09.2023\"", "datareg=\"31.12.2023\"");
        allowed("ANPIS: a sector of the capital", "ANPIS.xsd", "judet=\"ALBA\"", "judet=\"SECTOR 3\"");
        allowed("F2201: 29 February, last minute", "F2201.xsd", "Data_creare_mesaj=\"202401151030\"",
                "Data_creare_mesaj=\"202402292359\"");
        allowed("F2201: midnight of 1 January", "F2201.xsd", "Data_creare_mesaj=\"202401151030\"",
                "Data_creare_mesaj=\"202401010000\"");
        allowed("F2201: a file number 0", "F2201.xsd", "nr_dosar=\"1\"", "nr_dosar=\"0\"");
    }
    void schemasAccept() {
        QFETCH(QString, schema);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QString problem;
        const QByteArray bytes = mutated(schema, from, to, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const test::XmlLint lint = test::XmlLint::validate(bytes, schema);
        QVERIFY2(lint.valid, qPrintable(lint.output));
        // the program's own check of a file takes it too
        const QList<XmlProblem> own = XmlSchema::carried(schema).validate(XmlDocument::parse(bytes));
        QVERIFY2(own.isEmpty(), qPrintable(own.value(0).text));
    }

    void schemasRefuse() {
        QFETCH(QString, schema);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QString problem;
        const QByteArray bytes = mutated(schema, from, to, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const test::XmlLint lint = test::XmlLint::validate(bytes, schema);
        QVERIFY2(!lint.valid, qPrintable(lint.output));
        // and the program's own check of a file refuses it as well
        QVERIFY(!XmlSchema::carried(schema).validate(XmlDocument::parse(bytes)).isEmpty());
    }

    // A full disk or a folder that refuses files: the export fails saying why, and leaves no file
    // of its own; an earlier file of the same name keeps its bytes.
    void failedWrites_data() {
        QTest::addColumn<int>("trap");
        QTest::addColumn<bool>("f2201");
        QTest::newRow("ANPIS, disk full") << int(Trap::SmallTmpfs) << false;
        QTest::newRow("F2201, disk full") << int(Trap::SmallTmpfs) << true;
        QTest::newRow("ANPIS, folder refuses files") << int(Trap::ReadOnlyTmpfs) << false;
        QTest::newRow("F2201, folder refuses files") << int(Trap::ReadOnlyTmpfs) << true;
    }
    void failedWrites() {
        QFETCH(int, trap);
        QFETCH(bool, f2201);
        test::ExportsFixture f;
        addHouseholds(f, 300);
        const QList<F2201Person> persons = f2201Persons(f.ctx);
        QCOMPARE(persons.size(), 1500); // three files of F2201, about 300 KB of ANPIS
        const QString out = f.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        const QString earlier =
            f2201 ? QStringLiteral("F2201_1.xml") : AnpisExport::fileName(f.ctx.settings.codFiscal);

        QString how;
        const bool refusing = Trap(trap) == Trap::ReadOnlyTmpfs;
        const int code = inTrap(
            Trap(trap), out, how,
            [&] {
                QFile e(out + QLatin1Char('/') + earlier);
                return e.open(QIODevice::WriteOnly) && e.write("earlier") == 7 && e.flush();
            },
            [&](const QString& folder) {
                NullProgress progress;
                try {
                    if (f2201)
                        writeF2201Xml(f.ctx, persons, folder, progress);
                    else
                        writeAnpisXml(f.ctx, folder, progress);
                    return 21; // it should have failed
                } catch (const ExportError& e) {
                    // why: the file, and the system's reason in the clerk's words
                    if (!e.message().contains(f2201 ? QStringLiteral("F2201_") : earlier)) return 22;
                    const QRegularExpression reason(
                        refusing ? QStringLiteral("nu primeste fisiere|nu aveti dreptul|dosarul nu exista")
                                 : QStringLiteral("discul este plin|prea mare pentru acest disc"));
                    if (!e.message().contains(reason)) {
                        qWarning("%s", qPrintable(e.message()));
                        return 23;
                    }
                }
                // only the earlier file, as it was
                QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden);
                left.removeAll(QStringLiteral("plain.txt"));
                if (left != QStringList{earlier}) return 25;
                QFile e(out + QLatin1Char('/') + earlier);
                return e.open(QIODevice::ReadOnly) && e.readAll() == "earlier" ? 0 : 26;
            });
        qInfo("%s", qPrintable(QStringLiteral("made by: ") + how));
        QCOMPARE(code, 0);
    }

    // The AJPIS package on a full disk: the workbook that did not fit is named with the system's
    // reason in the clerk's words, as the XML exports give it.
    void ajpisDiskFull() {
        test::ExportsFixture f;
        addHouseholds(f, 40);
        const QString out = f.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        QString how;
        const int code = inTrap(
            Trap::SmallTmpfs, out, how, [] { return true; },
            [&](const QString& folder) {
                NullProgress progress;
                try {
                    writeAjpisReport(f.ctx, workingMonthPackage(f, folder), progress);
                    return 21; // it should have failed
                } catch (const Error& e) {
                    static const QRegularExpression said(
                        QStringLiteral("^Fisierul .*GAZ_AJPIS.Anexa[^ ]*\\.xls nu poate fi scris: "
                                       "(discul este plin|fisierul este prea mare pentru acest disc)"));
                    if (said.match(e.message()).hasMatch()) return 0;
                    // a file size limit stops the scratch copies of the templates first
                    if (e.message().startsWith(QStringLiteral("Modelul AJPIS nu poate fi scris"))) return 30;
                    qWarning("%s", qPrintable(e.message()));
                    return 22;
                }
            });
        qInfo("%s", qPrintable(QStringLiteral("made by: ") + how));
        if (code == 30 && how.startsWith(QStringLiteral("RLIMIT")))
            QSKIP("only a disk of its own fills up at the package's folder and nowhere else");
        QCOMPARE(code, 0);
    }

    // The AJPIS package in a folder where GAZ_AJPIS cannot be made: told so, not asked to close
    // the files of a folder that was never there, and nothing is left behind.
    void ajpisFolderNotMade() {
        test::ExportsFixture f;
        addHouseholds(f, 2);
        const QString out = f.dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        QString how;
        const int code = inTrap(
            Trap::ReadOnlyTmpfs, out, how, [] { return true; },
            [&](const QString& folder) {
                NullProgress progress;
                try {
                    writeAjpisReport(f.ctx, workingMonthPackage(f, folder), progress);
                    return 21; // it should have failed
                } catch (const ExportError& e) {
                    const QString expected = QStringLiteral("Directorul ") +
                                             QDir::toNativeSeparators(folder + QStringLiteral("/GAZ_AJPIS")) +
                                             QStringLiteral(" nu poate fi creat!");
                    if (e.message() != expected) {
                        qWarning("%s", qPrintable(e.message()));
                        return 22;
                    }
                }
                return QDir(out)
                               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                               .filter(QStringLiteral("GAZ_AJPIS"))
                               .isEmpty()
                           ? 0
                           : 23;
            });
        qInfo("%s", qPrintable(QStringLiteral("made by: ") + how));
        QCOMPARE(code, 0);
    }
};

QTEST_GUILESS_MAIN(ExportsTest)
#include "ExportsTest.moc"
