#include "store/DataSetSwap.h"

#include "base/Error.h"
#include "platform/FileReplace.h"
#include "platform/Platform.h"
#include "platform/SharedFile.h"
#include "platform/SystemReason.h"
#include "store/DataSetFiles.h"
#include "store/dbf/DbfLocks.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace fx {

namespace {

using platform::SharedFile;

const QString kStagingName = QStringLiteral(".restaurare");
const QString kPlanName = QStringLiteral("plan");
const QByteArray kPlanHeader = "FORNIXA-SWAP 1\n";
constexpr qint64 kLockByte = 0xF0000000LL; // past the (empty) lock file, as every lock of the program
constexpr qint64 kPlanMost = qint64(16) << 20;

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw Error(QDir::toNativeSeparators(path) + QStringLiteral(": ") + clerkReason(what));
}

struct Plan {
    bool whole = false;
    QStringList put, drop;
    QString backup;
};

Plan parse(const QByteArray& bytes) {
    Plan p;
    // a plan is carried out only when it is whole; one cut short was never committed
    p.whole = bytes.startsWith(kPlanHeader) && bytes.endsWith("\nend\n");
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith("put\t")) p.put << QString::fromUtf8(line.mid(4));
        if (line.startsWith("drop\t")) p.drop << QString::fromUtf8(line.mid(5));
        if (line.startsWith("kept\t")) p.backup = QString::fromUtf8(line.mid(5));
    }
    // only names of the folder itself: a plan never reaches out of it
    for (QStringList* names : {&p.put, &p.drop})
        names->removeIf([](const QString& n) {
            return n.isEmpty() || n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) ||
                   n == QLatin1String(".") || n == QLatin1String("..") || DataSetSwap::isSwapName(n);
        });
    return p;
}

QByteArray readPlan(const QString& path) {
    SharedFile f;
    if (!f.open(path, SharedFile::Access::Read)) return {};
    QByteArray bytes(int(qBound<qint64>(0, f.size(), kPlanMost)), Qt::Uninitialized);
    const qint64 n = f.readAt(0, bytes.data(), bytes.size());
    bytes.resize(int(qMax<qint64>(0, n)));
    return bytes;
}

// Carries out a plan: each step is done again harmlessly when it was done already.
void carryOut(const QString& folder, const QString& staged, const Plan& plan) {
    for (const QString& name : plan.put) {
        const QString from = staged + QLatin1Char('/') + name;
        if (!QFileInfo::exists(from)) continue; // put in place before the stop
        QString error;
        if (!SharedFile::replace(from, folder + QLatin1Char('/') + name, &error)) fail(from, error);
    }
    for (const QString& name : plan.drop) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo fi(path);
        if ((fi.exists() || fi.isSymLink()) && !QFile::remove(path))
            fail(path, QStringLiteral("nu pot sterge fisierul"));
    }
}

// A name beside path that is free: path + "-<date>" (and a number when that is taken).
QString asideName(const QString& path) {
    const QString stem =
        path + QLatin1Char('-') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return aside;
}

// Moves path out of the way under a name of its own; the new name, or empty when it stayed.
QString setAside(const QString& path) {
    const QString aside = asideName(path);
    return QFile::rename(path, aside) ? aside : QString();
}

// The tables of the folder and of the staging folder, each held for this program alone, as the
// restore holds them: false when another program has one open.
bool holdTablesAlone(const QStringList& folders, std::vector<SharedFile>& held) {
    for (const QString& folder : folders) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (!name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) continue;
            SharedFile f;
            if (!f.open(folder + QLatin1Char('/') + name, SharedFile::Access::ReadWrite)) continue;
            if (!f.tryLock(dbf::DbfLocks::kPresenceByte, 1, SharedFile::LockKind::Exclusive)) return false;
            held.push_back(std::move(f));
        }
    }
    return true;
}

} // namespace

QString SwapUnderWay::clerkText() const {
    return QStringLiteral("Datele se restaureaza acum dintr-o salvare, pe acest calculator sau pe altul.\r"
                          "Incercati din nou peste cateva momente.");
}

// The restore lock of a folder, held while this object lives. Its file is there only while someone
// holds it: the holder removes it as it lets go, and whoever waited for the removed one takes the
// one then at its place.
struct DataSetSwap::Lock {
    SharedFile file;
    QString path;

    bool take(const QString& folder, int waitMs) {
        path = lockPathOf(folder);
        const QDeadlineTimer deadline(waitMs);
        for (;;) {
            // a link in its place is never followed (it could make a file where it leads): set aside
            if (QFileInfo(path).isSymLink() && setAside(path).isEmpty()) return false;
            if (!file.open(path, SharedFile::Access::ReadWrite, SharedFile::Create::OrExisting)) {
                // something that is no lock file stands in its place: set aside, a new one made
                const QFileInfo fi(path);
                if (!(fi.exists() || fi.isSymLink()) || setAside(path).isEmpty() ||
                    !file.open(path, SharedFile::Access::ReadWrite, SharedFile::Create::OrExisting))
                    return false;
            }
            if (!file.lock(kLockByte, 1, SharedFile::LockKind::Exclusive,
                           int(qMax<qint64>(0, deadline.remainingTime())))) {
                file.close();
                return false;
            }
            if (file.stillAt(path)) return true;
            file.close(); // removed by the holder before: the one now at its place
            if (deadline.hasExpired()) return false;
        }
    }
    ~Lock() {
        if (!file.isOpen()) return;
        if (file.stillAt(path)) QFile::remove(path);
        file.close();
    }
};

namespace {

// Settles the staging folder of folder; the caller holds the restore lock.
DataSetSwap::Recovery settle(const QString& folder) {
    using Outcome = DataSetSwap::Recovery::Outcome;
    DataSetSwap::Recovery r;
    const QString staging = DataSetSwap::stagingFolderOf(folder);
    const QFileInfo si(staging);
    if (!si.exists() && !si.isSymLink()) return r;
    if (si.isSymLink() || !si.isDir()) {
        // never a swap's own: a swap makes a real folder
        r.outcome = Outcome::Dropped;
        r.keptAside = setAside(staging);
        if (r.keptAside.isEmpty()) {
            r.outcome = Outcome::Failed;
            r.problem = QDir::toNativeSeparators(staging) + QStringLiteral(": nu poate fi mutat");
        }
        return r;
    }
    const Plan plan = parse(readPlan(staging + QLatin1Char('/') + kPlanName));
    if (!plan.whole) {
        platform::deleteTree(staging, platform::WhenInUse::DeleteAnyway);
        r.outcome = Outcome::Dropped;
        return r;
    }
    std::vector<SharedFile> held;
    const QString staged = staging + QStringLiteral("/fisiere");
    if (!holdTablesAlone({folder, staged}, held)) {
        r.outcome = Outcome::UnderWay;
        return r;
    }
    r.backupFolder = plan.backup;
    try {
        carryOut(folder, staged, plan);
        platform::deleteTree(staging, platform::WhenInUse::DeleteAnyway);
        r.outcome = Outcome::Finished;
        return r;
    } catch (const Error& e) {
        r.problem = e.clerkText();
    }
    try {
        if (plan.backup.isEmpty() || !QFileInfo(plan.backup).isDir())
            throw Error(QStringLiteral("copiile fisierelor inlocuite nu sunt de gasit"));
        DataSetSwap::putBack(folder, plan.put, plan.drop, plan.backup);
        platform::deleteTree(staging, platform::WhenInUse::DeleteAnyway);
        r.outcome = Outcome::Undone;
    } catch (const Error& e) {
        r.problem += QLatin1Char('\r') + e.clerkText();
        r.outcome = Outcome::Failed;
        r.keptAside = setAside(staging);
    }
    return r;
}

} // namespace

QString DataSetSwap::stagingFolderOf(const QString& folder) {
    return folder + QLatin1Char('/') + kStagingName;
}

QString DataSetSwap::lockPathOf(const QString& folder) {
    return folder + QLatin1Char('/') + kStagingName + QStringLiteral(".lock");
}

bool DataSetSwap::isSwapName(const QString& name) {
    return name.startsWith(kStagingName, Qt::CaseInsensitive);
}

DataSetSwap::DataSetSwap(const QString& folder, int waitMs)
    : folder_(folder), staging_(stagingFolderOf(folder)), files_(staging_ + QStringLiteral("/fisiere")),
      lock_(std::make_unique<Lock>()) {
    if (!lock_->take(folder, waitMs))
        throw SwapUnderWay(QDir::toNativeSeparators(lockPathOf(folder)) +
                           QStringLiteral(": another restore keeps the data folder"));
    const Recovery before = settle(folder);
    if (before.outcome == Recovery::Outcome::UnderWay)
        throw SwapUnderWay(
            QDir::toNativeSeparators(staging_) +
            QStringLiteral(": an interrupted restore waits for tables open in another program"));
    if (!QDir().mkpath(files_)) fail(files_, QStringLiteral("nu pot crea directorul"));
}

DataSetSwap::~DataSetSwap() {
    if (!committed_) platform::deleteTree(staging_, platform::WhenInUse::DeleteAnyway);
}

void DataSetSwap::commit(const QStringList& put, const QStringList& drop, const QString& backupFolder) {
    QByteArray bytes = kPlanHeader;
    if (!backupFolder.isEmpty())
        bytes += "kept\t" + QFileInfo(backupFolder).absoluteFilePath().toUtf8() + '\n';
    for (const QString& name : put)
        bytes += "put\t" + name.toUtf8() + '\n';
    for (const QString& name : drop)
        bytes += "drop\t" + name.toUtf8() + '\n';
    bytes += "end\n";

    // the plan appears whole under its name, or not at all
    const QString path = staging_ + QLatin1Char('/') + kPlanName;
    const QString part = path + QStringLiteral(".part");
    SharedFile f;
    QFile::remove(part);
    if (!f.open(part, SharedFile::Access::ReadWrite, SharedFile::Create::New) ||
        !f.writeAt(0, bytes.constData(), bytes.size()) || !f.sync())
        fail(part, f.errorText());
    f.close();
    QString error;
    if (!SharedFile::replace(part, path, &error)) fail(path, error);
    committed_ = true; // from here on the plan stands, even when carrying it out fails

    const Plan plan = parse(bytes);
    QString problem;
    try {
        carryOut(folder_, files_, plan);
        platform::deleteTree(staging_, platform::WhenInUse::DeleteAnyway);
        return;
    } catch (const Error& e) {
        problem = e.message();
    }
    try {
        putBack(folder_, plan.put, plan.drop, backupFolder);
    } catch (const Error& e) {
        const QString aside = setAside(staging_);
        throw Error(problem + QStringLiteral("\r") + e.message() +
                    QStringLiteral("\rFisierele inlocuite se afla in ") +
                    QDir::toNativeSeparators(backupFolder) + QStringLiteral(", cele din salvare in ") +
                    QDir::toNativeSeparators(aside) + QLatin1Char('.'));
    }
    platform::deleteTree(staging_, platform::WhenInUse::DeleteAnyway);
    throw Error(problem + QStringLiteral("\rDatele de dinainte au fost puse la loc."));
}

void DataSetSwap::putBack(const QString& folder, const QStringList& put, const QStringList& drop,
                          const QString& backupFolder) {
    QStringList names = put + drop;
    names.removeDuplicates();
    QStringList problems;
    for (const QString& name : names) {
        const QString kept = backupFolder + QLatin1Char('/') + name;
        const QString path = folder + QLatin1Char('/') + name;
        try {
            if (QFileInfo(kept).isFile() && !QFileInfo(kept).isSymLink()) {
                copyFileFlushed(kept, path);
            } else if (put.contains(name)) {
                const QFileInfo fi(path);
                if ((fi.isFile() || fi.isSymLink()) && !QFile::remove(path))
                    fail(path, QStringLiteral("nu pot sterge fisierul"));
            }
        } catch (const Error& e) {
            problems << e.message();
        }
    }
    if (!problems.isEmpty()) throw Error(problems.join(QStringLiteral("; ")));
}

DataSetSwap::Recovery DataSetSwap::recover(const QString& folder, int waitMs) {
    Recovery r;
    const QFileInfo si(stagingFolderOf(folder));
    if (!si.exists() && !si.isSymLink()) {
        // nothing to settle: no lock needed, only the lock's file of a restore stopped at its
        // very start goes (when nobody holds it)
        if (QFileInfo::exists(lockPathOf(folder))) Lock().take(folder, 0);
        return r;
    }
    Lock lock;
    if (!lock.take(folder, waitMs)) {
        r.outcome = Recovery::Outcome::UnderWay;
        return r;
    }
    try {
        return settle(folder);
    } catch (const std::exception& e) {
        r.outcome = Recovery::Outcome::Failed;
        r.problem = QString::fromUtf8(e.what());
        return r;
    }
}

QString DataSetSwap::clerkText(const Recovery& r) {
    const auto shown = [](const QString& p) { return QDir::toNativeSeparators(p); };
    switch (r.outcome) {
    case Recovery::Outcome::Undone:
        return QStringLiteral("\rRestaurarea intrerupta a unei salvari nu a putut fi terminata:\r%1\r"
                              "Datele de dinainte au fost puse la loc. Restaurati din nou salvarea.")
            .arg(r.problem);
    case Recovery::Outcome::Failed:
        return QStringLiteral("\rRestaurarea intrerupta a unei salvari nu a putut fi terminata:\r%1\r"
                              "Fisierele inlocuite se afla in %2, cele din salvare in %3.\r"
                              "Restaurati din nou salvarea sau cereti ajutorul persoanei care se ocupa de "
                              "calculatoare.")
            .arg(r.problem, shown(r.backupFolder.isEmpty() ? QStringLiteral("DataBAK") : r.backupFolder),
                 shown(r.keptAside));
    case Recovery::Outcome::Dropped:
        if (r.keptAside.isEmpty()) return {};
        return QStringLiteral("\rIn dosarul datelor era %1, care nu este al programului; a fost mutat in %2.")
            .arg(shown(stagingFolderOf(QFileInfo(r.keptAside).absolutePath())), shown(r.keptAside));
    default:
        return {};
    }
}

} // namespace fx
