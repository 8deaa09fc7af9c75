// Two computers on one data folder doing at the same moment what checks the data and then writes:
// forked processes stand for them, started together at a barrier, again and again on a fresh copy
// of a small data set. After each pair the data set is exactly what one of the two orders, one
// after the other, would have left, and the one that came second got the program's refusal.

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include "base/Progress.h"
#include "register/Application.h"
#include "register/DecisionNumbering.h"
#include "register/MonthList.h"
#include "register/RollOver.h"
#include "register/SaveCheck.h"
#include "store/DataFolders.h"
#include "store/DataSetGenerator.h"
#include "store/DataStore.h"
#include "store/IniFile.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace fx;
using fx::test::spawn;
using fx::test::waitFor;

namespace {

constexpr int kRounds = 12; // per pair
const QString kSource = QStringLiteral("12.2026");
const QString kTarget = QStringLiteral("01.2027");

// What a child did, as its exit code; its message goes to a file beside the data set.
enum Outcome { kDone = 0, kRefused = 10, kInUse = 11, kFailed = 12 };

// The live and deleted rows of both tables, every column as stored.
QStringList snapshot(const QString& data) {
    QStringList rows;
    for (const QString& name : {QStringLiteral("Cereri"), QStringLiteral("Oameni")}) {
        dbf::DbfTable t = dbf::DbfTable::open(tablePath(data, name));
        rows << name;
        dbf::RecordScanner s(t);
        while (s.next())
            rows << QString::fromLatin1(s.raw(), t.recordLength());
    }
    return rows;
}

void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), QDir(to).filePath(f.fileName()));
}

// One computer's operation on the data set of root/prog/Data; its message, when it gives one,
// into message.
using Operation = std::function<Outcome(test::TestContext&, QString& message)>;

// Runs the operations at the same moment, each in a process of its own, each starting once both
// are ready; returns their outcomes and messages.
struct Pair {
    QList<int> outcomes;
    QStringList messages;
};
Pair together(const QString& root, const QList<Operation>& ops) {
    test::Pipe ready, go;
    QList<pid_t> children;
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const QString out = root + QStringLiteral("/message") + QString::number(i);
        children << spawn([&, i, out] {
            test::ScriptedPrompts prompts;
            test::TestContext t(root, prompts);
            ready.signal();
            go.wait();
            QString message;
            Outcome o = kFailed;
            try {
                o = ops[i](t, message);
            } catch (const dbf::Error& e) {
                o = e.reason() == dbf::Error::Reason::InUse ? kInUse : kFailed;
                message = e.clerkText();
            } catch (const Error& e) {
                message = e.clerkText();
                o = dynamic_cast<const SaveCheckChanged*>(&e) ? kRefused : kFailed;
            }
            test::writeBytes(out, message.toUtf8());
            return int(o);
        });
    }
    for (qsizetype i = 0; i < ops.size(); ++i)
        ready.wait();
    for (qsizetype i = 0; i < ops.size(); ++i)
        go.signal();
    Pair p;
    for (qsizetype i = 0; i < ops.size(); ++i) {
        p.outcomes << waitFor(children[i]);
        p.messages << QString::fromUtf8(
            test::fileBytes(root + QStringLiteral("/message") + QString::number(i)));
    }
    return p;
}

// One of them did it and the other was refused; how they ended, to tell when not.
bool oneDoneOneRefused(const Pair& p) {
    return p.outcomes.contains(kDone) && p.outcomes.contains(kRefused);
}
QString told(const Pair& p, int round) {
    return QStringLiteral("round %1: outcomes %2, %3; %4")
        .arg(round)
        .arg(p.outcomes.value(0))
        .arg(p.outcomes.value(1))
        .arg(p.messages.join(QStringLiteral(" / ")));
}

// The same operations one after the other, in that order, each in a process of its own.
void oneAfterTheOther(const QString& root, const QList<Operation>& ops) {
    for (const Operation& op : ops)
        together(root, {op});
}

Outcome rollOverFromSource(test::TestContext& t, QString& message) {
    NullProgress p;
    const RollOverResult r = rollOver(t.ctx, Month::parse(kSource), p);
    if (r.outcome == RollOverResult::Outcome::Copied) return kDone;
    message = r.message();
    return kRefused;
}

// The decisions of the source month numbered again from 500 (the other computer works on it).
Outcome numberSource(test::TestContext& t, QString&) {
    DecisionNumbering n;
    n.from = 1;
    n.to = 1000000;
    n.start = 500;
    n.date = QDate(2026, 12, 15);
    n.clearOthers = true;
    NullProgress p;
    n.run(*t.ctx.db, monthCode(kSource), p);
    return kDone;
}

// A new application of the working month with registration number 7, for an applicant of no
// other month, saved after the window's check passed with nothing to ask.
Operation saveNewApplication(const QString& cnp) {
    return [cnp](test::TestContext& t, QString&) {
        Application a;
        a.cnp = a.cnpg = cnp;
        a.subsemn = a.titg = QStringLiteral("NOU ") + cnp.right(3);
        a.nrCere = 7;
        a.localit = QStringLiteral("PADURENI");
        a.nrMembri = 1;
        a.statut = QStringLiteral("RESPINS");
        a.motivr = QStringLiteral("venit");
        PassedSaveCheck passed;
        passed.input.app = a;
        passed.input.workingMonthCode = t.ctx.workingMonthCode();
        passed.input.anulDec = 2027;
        passed.input.reasonShown = true;
        insertApplication(t.ctx, a, QString(), nullptr, &passed);
        return kDone;
    };
}

Operation addMonth(const QString& month) {
    return [month](test::TestContext& t, QString& message) {
        if (addMonthToList(t.ctx.folders.data, month) == AddMonthResult::Added) return kDone;
        message = QStringLiteral("Luna aleasa exista deja!");
        return kRefused;
    };
}

} // namespace

class ConcurrentChangesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString initial_; // the data set every round starts from

    QString root(const QString& name) const { return dir_.filePath(name); }
    QString data(const QString& name) const { return root(name) + QStringLiteral("/prog/Data"); }
    void fresh(const QString& name) const { copyFolder(initial_, data(name)); }

    // The data set after the operations in each order, one after the other.
    QList<QStringList> serialOutcomes(const QList<Operation>& ops, const QString& name) {
        QList<QStringList> out;
        for (int order = 0; order < 2; ++order) {
            fresh(name);
            oneAfterTheOther(root(name), order ? QList<Operation>{ops[1], ops[0]} : ops);
            out << snapshot(data(name));
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        // two months of 120 applications with their members; 01.2027 the working month, empty
        initial_ = root(QStringLiteral("initial"));
        DataSetGenerator::writeTables(initial_, {.months = 2, .perMonth = 120, .logRows = 10});
        IniFile(initial_ + QStringLiteral("/Fornixa.set"))
            .writeText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), kTarget);
        DataStore store(QFileInfo(initial_).path(), initial_);
        NullProgress progress;
        store.checkAtStartup(progress);
        store.rebaseCounters();
    }

    // The same month copied on two computers at once: copied once, the other refused with the
    // duplicates' message, never every application twice.
    void rollOverTwice() {
        const QList<Operation> ops{rollOverFromSource, rollOverFromSource};
        const QStringList once = serialOutcomes(ops, QStringLiteral("serial")).first();
        for (int round = 0; round < kRounds; ++round) {
            fresh(QStringLiteral("round"));
            const Pair p = together(root(QStringLiteral("round")), ops);
            QVERIFY2(oneDoneOneRefused(p), qPrintable(told(p, round)));
            QVERIFY2(snapshot(data(QStringLiteral("round"))) == once,
                     qPrintable(QStringLiteral("round %1: not the data set of one copy").arg(round)));
            const QString refusal = p.messages[p.outcomes.indexOf(kRefused)];
            QVERIFY2(refusal.startsWith(QStringLiteral("Exista ")) &&
                         refusal.contains(QStringLiteral(" CNP-uri care exista deja!\rDe exemplu: ")),
                     qPrintable(refusal));
        }
    }

    // A month copied on one computer while another numbers the decisions of the month copied:
    // the copies carry either all the old decision numbers or all the new ones.
    void rollOverBesideDecisionNumbering() {
        const QList<Operation> ops{rollOverFromSource, numberSource};
        const QList<QStringList> serial = serialOutcomes(ops, QStringLiteral("serial"));
        QVERIFY(serial[0] != serial[1]);
        for (int round = 0; round < kRounds; ++round) {
            fresh(QStringLiteral("round"));
            const Pair p = together(root(QStringLiteral("round")), ops);
            QCOMPARE(p.outcomes, (QList<int>{kDone, kDone}));
            const QStringList now = snapshot(data(QStringLiteral("round")));
            QVERIFY2(now == serial[0] || now == serial[1],
                     qPrintable(QStringLiteral("round %1: neither order's data set").arg(round)));
        }
    }

    // Two new applications with the same registration number saved at once in the working month:
    // one is written, the other refused with the check's message (the clerk saves again and meets
    // the balloon), never two applications numbered alike.
    void saveCheckBesideAnotherSave() {
        const QList<Operation> ops{saveNewApplication(QStringLiteral("1700101000011")),
                                   saveNewApplication(QStringLiteral("2700101000021"))};
        for (int round = 0; round < kRounds; ++round) {
            fresh(QStringLiteral("round"));
            const Pair p = together(root(QStringLiteral("round")), ops);
            QVERIFY2(oneDoneOneRefused(p), qPrintable(told(p, round)));
            QVERIFY(p.messages[p.outcomes.indexOf(kRefused)].endsWith(kRegistrationNumberInMonth));
            test::ScriptedPrompts prompts;
            test::TestContext t(root(QStringLiteral("round")), prompts);
            QCOMPARE(
                t.ctx.db
                    ->scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE NR_CERE = 7 AND LUNACRT = ?"),
                             {monthCode(kTarget)})
                    .toInt(),
                1);
        }
    }

    // Two months added to the list at once: both are there, each once.
    void monthsAddedTogether() {
        for (int round = 0; round < kRounds; ++round) {
            fresh(QStringLiteral("round"));
            const Pair p = together(root(QStringLiteral("round")), {addMonth(QStringLiteral("02.2027")),
                                                                    addMonth(QStringLiteral("03.2027"))});
            QCOMPARE(p.outcomes, (QList<int>{kDone, kDone}));
            QStringList months = readMonthList(data(QStringLiteral("round"))).value_or(QStringList());
            months.sort();
            QCOMPARE(months, (QStringList{QStringLiteral("02.2027"), QStringLiteral("03.2027")}));
        }
    }
};

QTEST_GUILESS_MAIN(ConcurrentChangesTest)
#include "ConcurrentChangesTest.moc"
