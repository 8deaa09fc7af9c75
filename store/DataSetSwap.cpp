#include "store/DataSetSwap.h"

#include "base/Error.h"
#include "platform/SharedFile.h"
#include "platform/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fx {

namespace {

using platform::SharedFile;

const QString kPlanName = QStringLiteral("plan");
const QByteArray kPlanHeader = "FORNIXA-SWAP 1\n";

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw Error(QDir::toNativeSeparators(path) + QStringLiteral(": ") + clerkReason(what));
}

// Carries out a plan: each step is done again harmlessly when it was done already.
void carryOut(const QString& folder, const QString& staging, const QByteArray& plan) {
    const QList<QByteArray> lines = plan.split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("put\t")) {
            const QString name = QString::fromUtf8(line.mid(4));
            const QString from = staging + QLatin1Char('/') + name;
            if (!QFileInfo::exists(from)) continue; // put in place before the stop
            QString error;
            if (!SharedFile::replace(from, folder + QLatin1Char('/') + name, &error)) fail(from, error);
        } else if (line.startsWith("drop\t")) {
            const QString path = folder + QLatin1Char('/') + QString::fromUtf8(line.mid(5));
            if (QFileInfo::exists(path) && !QFile::remove(path))
                fail(path, QStringLiteral("nu pot sterge fisierul"));
        }
    }
}

void removeStaging(const QString& staging) {
    QDir(staging).removeRecursively();
}

} // namespace

QString DataSetSwap::stagingFolderOf(const QString& folder) {
    return folder + QStringLiteral("/.restaurare");
}

DataSetSwap::DataSetSwap(const QString& folder)
    : folder_(folder), staging_(stagingFolderOf(folder)), files_(staging_ + QStringLiteral("/fisiere")) {
    recover(folder);
    if (!QDir().mkpath(files_)) fail(files_, QStringLiteral("nu pot crea directorul"));
}

DataSetSwap::~DataSetSwap() {
    if (!committed_) removeStaging(staging_);
}

void DataSetSwap::commit(const QStringList& put, const QStringList& drop) {
    QByteArray plan = kPlanHeader;
    for (const QString& name : put)
        plan += "put\t" + name.toUtf8() + '\n';
    for (const QString& name : drop)
        plan += "drop\t" + name.toUtf8() + '\n';
    plan += "end\n";

    // the plan appears whole under its name, or not at all
    const QString path = staging_ + QLatin1Char('/') + kPlanName;
    const QString part = path + QStringLiteral(".part");
    SharedFile f;
    QFile::remove(part);
    if (!f.open(part, SharedFile::Access::ReadWrite, SharedFile::Create::New) ||
        !f.writeAt(0, plan.constData(), plan.size()) || !f.sync())
        fail(part, f.errorText());
    f.close();
    QString error;
    if (!SharedFile::replace(part, path, &error)) fail(path, error);
    committed_ = true; // from here on the plan stands, even when carrying it out fails

    carryOut(folder_, files_, plan);
    QFile::remove(path);
    removeStaging(staging_);
}

bool DataSetSwap::recover(const QString& folder) {
    const QString staging = stagingFolderOf(folder);
    if (!QFileInfo(staging).isDir()) return false;
    QFile f(staging + QLatin1Char('/') + kPlanName);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray plan = f.readAll();
        f.close();
        // a plan is carried out only when it is whole; one cut short was never committed
        if (plan.startsWith(kPlanHeader) && plan.endsWith("\nend\n"))
            carryOut(folder, staging + QStringLiteral("/fisiere"), plan);
    }
    removeStaging(staging);
    return true;
}

} // namespace fx
