// Two computers on one data folder, each a fornixa-cli of its own program folder: a save taken
// while the other writes, a restore while the other starts or restores. Each pair runs at once,
// round after round with the second started a little later each time, and afterwards the data set
// (and the save) is exactly one of the outcomes of the two run one after the other; the one that
// could not go on said so in Romanian.

#include "Files.h"
#include "support/CliRun.h"

#include "backup/DataSetSave.h"
#include "backup/SaveArchive.h"
#include "base/Progress.h"
#include "store/DataSetGenerator.h"
#include "store/dbf/DbfTable.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

using namespace fx;
using fx::test::fileBytes;
using fx::test::Tree;
using fx::test::tree;

namespace {

const QString kNow = QStringLiteral("2026-12-14T10:00:00");
constexpr int kRounds = 10;        // per pair of a save and a write
constexpr int kRestoreRounds = 12; // per pair with a restore, whose swap lasts a few milliseconds

// The two applications tables of a data set, the index flag of their headers left out (a save
// clears it): what has to be one consistent moment.
struct Tables {
    QByteArray cereri, oameni;
    bool operator==(const Tables&) const = default;
};

QByteArray withoutIndexFlag(QByteArray b) {
    if (b.size() > 28) b[28] = 0;
    return b;
}

// The header's bytes 12-13 count the writes of the table, not its content.
QByteArray content(QByteArray b) {
    b = withoutIndexFlag(b);
    if (b.size() > 13) b[12] = b[13] = 0;
    return b;
}

Tables tablesOf(const QString& folder) {
    return {content(fileBytes(folder + QStringLiteral("/Cereri.dbf"))),
            content(fileBytes(folder + QStringLiteral("/Oameni.dbf")))};
}

QString describe(const Tables& t) {
    return QStringLiteral("Cereri %1 bytes, Oameni %2 bytes").arg(t.cereri.size()).arg(t.oameni.size());
}

// Where two tables' bytes first differ ("Cereri at 12"), for the failure's message.
QString firstDifference(const Tables& a, const Tables& b) {
    for (const auto& [name, x, y] :
         {std::tuple{"Cereri", &a.cereri, &b.cereri}, {"Oameni", &a.oameni, &b.oameni}}) {
        for (qsizetype i = 0; i < qMin(x->size(), y->size()); ++i)
            if (x->at(i) != y->at(i)) return QStringLiteral("%1 at %2").arg(QLatin1String(name)).arg(i);
        if (x->size() != y->size()) return QStringLiteral("%1 in its size").arg(QLatin1String(name));
    }
    return QStringLiteral("nowhere");
}

void copyTree(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    const Tree files = tree(from);
    for (auto it = files.begin(); it != files.end(); ++it)
        fx::test::writeFile(to + QLatin1Char('/') + it.key(), it.value());
}

// Another register's save with many cases, so that its import takes a while.
QString vmgSave(const QString& dir, int cases) {
    using dbf::DbfTable;
    using dbf::FieldDef;
    const QString folder = dir + QStringLiteral("/vmg");
    QDir().mkpath(folder);
    DbfTable c = DbfTable::create(folder + QStringLiteral("/CERERI.DBF"),
                                  {FieldDef::numeric("IDCERERE", 8), FieldDef::text("STARE", 12),
                                   FieldDef::text("CALDURA", 1), FieldDef::numeric("CERENR", 6),
                                   FieldDef::text("NUME", 50), FieldDef::text("STR", 40),
                                   FieldDef::numeric("NRMEMBRI", 3), FieldDef::numeric("VENITP", 10, 2)});
    DbfTable o = DbfTable::create(folder + QStringLiteral("/Oameni.dbf"),
                                  {FieldDef::numeric("IDCERERE", 8), FieldDef::numeric("RUDACOD", 2),
                                   FieldDef::text("NUME", 60), FieldDef::numeric("CUANTUMV", 8, 2)});
    QList<QVariantList> cs, os;
    for (int i = 1; i <= cases; ++i) {
        const QString name = QStringLiteral("IMPORTAT %1").arg(i);
        cs << QVariantList{i,
                           QStringLiteral("APROBATA"),
                           QStringLiteral("G"),
                           i,
                           name,
                           QStringLiteral("Strada %1").arg(i % 40),
                           3,
                           100 + i % 300};
        for (int m = 1; m <= 3; ++m)
            os << QVariantList{i, m == 1 ? 1 : 4, name + QStringLiteral(" M%1").arg(m), 10 * m};
    }
    c.appendRows(cs);
    o.appendRows(os);
    c.close();
    o.close();
    const QString save = dir + QStringLiteral("/vmg.416");
    NullProgress p;
    writeSaveArchive(folder, dataSetFiles(folder), save, TablePreparation::AsTheyAre, p);
    return save;
}

// The papers the program keeps in the data folder, one per application (C<n>.rtf): a data set of
// many files, whose restore takes a while.
void addPapers(const QString& folder, int count) {
    for (int n = 1; n <= count; ++n)
        fx::test::writeFile(folder + QStringLiteral("/C%1.rtf").arg(n),
                            "{\\rtf1 Cerere " + QByteArray::number(n) + QByteArray(1500, ' ') + "}");
}

class Office {
public:
    Office() {
        // the server's folder on a disk of its own where there is one, as a share is: a restore
        // then copies the save's files across, which takes a while
        data_ =
            (server_.isValid() ? server_.path() : root(QStringLiteral("server"))) + QStringLiteral("/Data");
        fx::DataSetGenerator::writeDemo(data_);
        QVERIFY(run(0, {QStringLiteral("check")}).code == 0); // templates, week of the pack
        base_ = root(QStringLiteral("base"));
        copyTree(data_, base_);
    }

    QString root(const QString& name) const { return dir_.filePath(name); }
    const QString& data() const { return data_; }

    // fornixa-cli of computer pc (0 or 1) on the shared data folder.
    QStringList options(int pc) const {
        return {QStringLiteral("--program"),     root(QStringLiteral("pc%1").arg(pc)),
                QStringLiteral("--data"),        data_,
                QStringLiteral("--machine-dir"), root(QStringLiteral("machine%1").arg(pc))};
    }
    fx::test::CliRun run(int pc, const QStringList& args) const {
        return fx::test::runCli(options(pc), args, kNow);
    }

    // The data folder as it was at the start (or as another folder holds it).
    void reset(const QString& from = {}) const { copyTree(from.isEmpty() ? base_ : from, data_); }

    // The data set after args ran alone on a copy of the start, kept in a folder of its own.
    QString serially(const QString& name, const QList<QStringList>& commands) {
        reset();
        for (const QStringList& args : commands) {
            const fx::test::CliRun r = run(0, args);
            if (r.code != 0) qFatal("%s: %s", qPrintable(args.join(' ')), qPrintable(r.err));
        }
        const QString kept = root(QStringLiteral("serial/") + name);
        copyTree(data_, kept);
        reset();
        return kept;
    }

    // Runs a and b at once, b started `delayMs` after a (a after b when negative); with repeatB, b
    // is started again each time it ends for as long as a runs.
    std::pair<fx::test::CliRun, QList<fx::test::CliRun>> together(const QStringList& a, const QStringList& b,
                                                                  int delayMs, bool repeatB = false) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FORNIXA_NOW"), kNow);
        const QString cli = QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli");
        auto start = [&](QProcess& p, int pc, const QStringList& args) {
            p.setProcessEnvironment(env);
            p.start(cli, options(pc) + args);
        };
        auto result = [](QProcess& p) {
            fx::test::CliRun r;
            p.waitForFinished(60000);
            if (p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit)
                r.code = p.exitCode();
            r.out = QString::fromUtf8(p.readAllStandardOutput());
            r.err = QString::fromUtf8(p.readAllStandardError());
            return r;
        };
        QProcess pa;
        QList<fx::test::CliRun> rbs;
        if (delayMs < 0) {
            QProcess pb;
            start(pb, 1, b);
            QThread::msleep(ulong(-delayMs));
            start(pa, 0, a);
            rbs << result(pb);
        } else {
            start(pa, 0, a);
            QThread::msleep(ulong(delayMs));
            do {
                QProcess pb;
                start(pb, 1, b);
                rbs << result(pb);
            } while (repeatB && !pa.waitForFinished(0));
        }
        return {result(pa), rbs};
    }

private:
    QTemporaryDir dir_;
    QTemporaryDir server_{QStringLiteral("/dev/shm/fornixa-server-XXXXXX")};
    QString data_;
    QString base_;
};

// A refusal the clerk can act on: the program's own Romanian text, not an engine's English alone.
bool saidClearly(const fx::test::CliRun& r) {
    return r.code == 1 && (r.err.contains(QLatin1String("Incercati din nou")) ||
                           r.err.contains(QLatin1String("Restaurare esuata")) ||
                           r.err.contains(QLatin1String("restaureaza")));
}

QString report(const QString& what, const fx::test::CliRun& r) {
    return QStringLiteral("%1: exit %2\n%3%4").arg(what).arg(r.code).arg(r.out, r.err);
}

// The delay of round i, from -spread to +spread milliseconds, the same each run.
int delayOf(int round, int spread) {
    return int(QRandomGenerator(quint32(round * 7919 + 17)).bounded(2 * spread + 1)) - spread;
}

// The delays of the restores' rounds sweep the moments at which the other program's start meets the
// restore's swap: 0, 2, 4 ... milliseconds.
int sweep(int round) {
    return 2 * round;
}

} // namespace

class SharingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveBesideAWrite_data();
    void saveBesideAWrite();
    void restoreBesideAStart();
    void restoreBesideARestore();
};

void SharingTest::saveBesideAWrite_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("an import") << QStringLiteral("import");
    QTest::newRow("a roll-over") << QStringLiteral("rollover");
}

// The save holds the tables of one moment: before the other computer's change or after it.
void SharingTest::saveBesideAWrite() {
    QFETCH(QString, write);
    Office office;
    QStringList args;
    if (write == QLatin1String("import")) {
        args = {QStringLiteral("import"), QStringLiteral("vmg"),
                vmgSave(office.root(QStringLiteral("r")), 800)};
    } else {
        // a month of its own to copy the applications of December into
        QVERIFY(
            office.run(0, {QStringLiteral("month"), QStringLiteral("add"), QStringLiteral("01.2027")}).code ==
            0);
        QVERIFY(
            office.run(0, {QStringLiteral("month"), QStringLiteral("set"), QStringLiteral("01.2027")}).code ==
            0);
        copyTree(office.data(), office.root(QStringLiteral("base"))); // the start of every round
        args = {QStringLiteral("rollover"), QStringLiteral("--from"), QStringLiteral("12.2026")};
    }
    const Tables before = tablesOf(office.root(QStringLiteral("base")));
    const Tables after = tablesOf(office.serially(write, {args}));
    QVERIFY(before != after);

    int sawBefore = 0, sawAfter = 0;
    for (int round = 0; round < kRounds; ++round) {
        office.reset();
        const QString save = office.root(QStringLiteral("save%1.G21").arg(round));
        const auto [w, saves] = office.together(args, {QStringLiteral("save"), save}, delayOf(round, 60));
        const fx::test::CliRun& s = saves.first();
        QVERIFY2(s.code == 0, qPrintable(report(QStringLiteral("save"), s)));
        QVERIFY2(w.code == 0 || saidClearly(w), qPrintable(report(write, w)));
        // what the other computer left: its change whole, or nothing of it
        const Tables now = tablesOf(office.data());
        QVERIFY2(now == (w.code == 0 ? after : before), qPrintable(report(write, w)));

        const QString unpacked = office.root(QStringLiteral("unpacked%1").arg(round));
        NullProgress p;
        QVERIFY(!unpackSave(save, unpacked, p).failed);
        QVERIFY2(!QFileInfo::exists(unpacked + QStringLiteral("/Fornixa.jnl")),
                 "the journal went into the save");
        const Tables saved = tablesOf(unpacked);
        QVERIFY2(saved == before || saved == after,
                 qPrintable(QStringLiteral("round %1: the save holds %2, neither the tables before (%3; it "
                                           "differs %4) nor after (%5; %6)")
                                .arg(round)
                                .arg(describe(saved), describe(before), firstDifference(saved, before),
                                     describe(after), firstDifference(saved, after))));
        ++(saved == before ? sawBefore : sawAfter);
    }
    qInfo("saves beside %s: %d before it, %d after it", qPrintable(write), sawBefore, sawAfter);
}

// A data set as a restore must leave it: the files it holds, and its tables' content.
struct State {
    QSet<QString> names;
    Tables tables;
    bool operator==(const State&) const = default;
};

State stateOf(const QString& folder) {
    const QStringList names = dataSetFiles(folder);
    return {QSet<QString>(names.begin(), names.end()), tablesOf(folder)};
}

// How a state differs from another one, for the failure's message.
QString difference(const State& now, const State& wanted) {
    QStringList missing(wanted.names.begin(), wanted.names.end()), extra(now.names.begin(), now.names.end());
    missing.removeIf([&](const QString& n) { return now.names.contains(n); });
    extra.removeIf([&](const QString& n) { return wanted.names.contains(n); });
    QString d;
    if (!missing.isEmpty())
        d += QStringLiteral(" %1 files missing (%2)").arg(missing.size()).arg(missing.first());
    if (!extra.isEmpty()) d += QStringLiteral(" %1 files too many (%2)").arg(extra.size()).arg(extra.first());
    if (now.tables != wanted.tables)
        d += QStringLiteral(" tables differ at ") + firstDifference(now.tables, wanted.tables);
    return d.isEmpty() ? QStringLiteral(" none") : d;
}

// Starts (here fornixa-cli check, one after the other) beside a running restore never take the
// restore's files away: the restore either puts the whole save in place or changes nothing, and
// says which.
void SharingTest::restoreBesideAStart() {
    Office office;
    const QString other = office.serially(
        QStringLiteral("imported"),
        {{QStringLiteral("import"), QStringLiteral("vmg"), vmgSave(office.root(QStringLiteral("r")), 800)},
         {QStringLiteral("check")}});
    addPapers(other, 150);
    const QString save = office.root(QStringLiteral("other.G21"));
    {
        NullProgress p;
        QVERIFY(saveDataSet(other, office.root(QStringLiteral("Temp")), save, p).written());
    }
    const State before = stateOf(office.root(QStringLiteral("base")));
    const State saved = stateOf(other);
    int restored = 0;
    for (int round = 0; round < kRestoreRounds; ++round) {
        office.reset();
        const auto [r, checks] =
            office.together({QStringLiteral("restore"), save}, {QStringLiteral("check")}, sweep(round), true);
        QString c;
        for (const fx::test::CliRun& one : checks) {
            QVERIFY2(one.code == 0 || saidClearly(one), qPrintable(report(QStringLiteral("check"), one)));
            c += report(QStringLiteral("check"), one);
        }
        const State now = stateOf(office.data());
        const State& wanted = r.code == 0 ? saved : before;
        if (r.code == 0)
            ++restored;
        else
            QVERIFY2(saidClearly(r), qPrintable(report(QStringLiteral("restore"), r)));
        QVERIFY2(
            now == wanted,
            qPrintable(QStringLiteral("round %1: the restore ended with %2; the data folder differs:%3\n")
                           .arg(round)
                           .arg(r.code)
                           .arg(difference(now, wanted)) +
                       report(QStringLiteral("restore"), r) + c));
    }
    qInfo("restores beside starts: %d of %d restored", restored, kRestoreRounds);
}

// Two computers restoring two saves at once (the second one again and again while the first one
// runs): the data folder holds one save whole, and a restore that says it restored did.
void SharingTest::restoreBesideARestore() {
    Office office;
    const QString imported = office.serially(
        QStringLiteral("imported"),
        {{QStringLiteral("import"), QStringLiteral("vmg"), vmgSave(office.root(QStringLiteral("r")), 800)}});
    const QString other =
        office.serially(QStringLiteral("numbered"),
                        {{QStringLiteral("month"), QStringLiteral("add"), QStringLiteral("01.2027")},
                         {QStringLiteral("month"), QStringLiteral("set"), QStringLiteral("01.2027")},
                         {QStringLiteral("rollover"), QStringLiteral("--from"), QStringLiteral("12.2026")}});
    addPapers(imported, 150);
    const QString saveA = office.root(QStringLiteral("a.G21")), saveB = office.root(QStringLiteral("b.G21"));
    {
        NullProgress p;
        QVERIFY(saveDataSet(imported, office.root(QStringLiteral("Temp")), saveA, p).written());
        QVERIFY(saveDataSet(other, office.root(QStringLiteral("Temp")), saveB, p).written());
    }
    const State before = stateOf(office.root(QStringLiteral("base")));
    const State a = stateOf(imported), b = stateOf(other);
    for (int round = 0; round < kRestoreRounds; ++round) {
        office.reset();
        const auto [ra, rbs] = office.together({QStringLiteral("restore"), saveA},
                                               {QStringLiteral("restore"), saveB}, sweep(round), true);
        QString what = report(QStringLiteral("restore a"), ra);
        QVERIFY2(ra.code == 0 || saidClearly(ra), qPrintable(what));
        bool bRestored = false;
        for (const fx::test::CliRun& rb : rbs) {
            what += report(QStringLiteral("restore b"), rb);
            QVERIFY2(rb.code == 0 || saidClearly(rb), qPrintable(report(QStringLiteral("restore b"), rb)));
            bRestored = bRestored || rb.code == 0;
        }
        const State now = stateOf(office.data());
        QList<const State*> expected;
        if (ra.code == 0) expected << &a;
        if (bRestored) expected << &b;
        if (expected.isEmpty()) expected << &before;
        const bool oneOfThem =
            std::any_of(expected.begin(), expected.end(), [&](const State* s) { return now == *s; });
        QVERIFY2(oneOfThem,
                 qPrintable(QStringLiteral("round %1: the data folder differs from the save of a:%2, "
                                           "of b:%3, from before:%4\n")
                                .arg(round)
                                .arg(difference(now, a), difference(now, b), difference(now, before)) +
                            what));
    }
}

QTEST_GUILESS_MAIN(SharingTest)
#include "SharingTest.moc"
