#include "register/DecisionNumberTable.h"

#include "store/ProgramFolders.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QFile>

namespace fx {

namespace {

// Rows are written in blocks, so that a data set of many months never sits in memory whole.
constexpr int kBlock = 4096;

} // namespace

QString decisionText(const QString& number, const QDate& date) {
    const QString n = number.trimmed();
    if (!date.isValid()) return n;
    return n + QLatin1Char('/') + date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString makeDecisionNumberTable(sql::Database& db, const QString& scratchRoot) {
    const QString path = scratchFile(scratchRoot, QStringLiteral("NrData"), QStringLiteral(".dbf"));
    if (path.isEmpty()) return {};
    QFile::remove(path);
    try {
        dbf::DbfTable table =
            dbf::DbfTable::create(path, {dbf::FieldDef::numeric(QStringLiteral("NRCRT"), 12),
                                         dbf::FieldDef::text(QStringLiteral("NRD"), 16),
                                         dbf::FieldDef::date(QStringLiteral("DATAD")),
                                         dbf::FieldDef::text(QStringLiteral("NR_DISP"), 27)});
        QList<QVariantList> block;
        block.reserve(kBlock);
        db.forEach(QStringLiteral("SELECT NRCRT, NR_DISP, DATADISP FROM Cereri ORDER BY rowid"), {},
                   [&](const sql::Row& r) {
                       const QString number = r.value(1).toString().trimmed();
                       const QDate date =
                           QDate::fromString(r.value(2).toString(), QStringLiteral("yyyy-MM-dd"));
                       block.append({r.value(0), number, date.isValid() ? QVariant(date) : QVariant(),
                                     decisionText(number, date)});
                       if (block.size() == kBlock) {
                           table.appendRows(block);
                           block.clear();
                       }
                       return true;
                   });
        table.appendRows(block);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return path;
}

DecisionNumberTable::DecisionNumberTable(sql::Database& db, const QString& scratchRoot, const QString& name)
    : db_(db), name_(name) {
    path_ = makeDecisionNumberTable(db, scratchRoot);
    if (path_.isEmpty())
        throw dbf::Error(dbf::Error::Reason::Io, scratchRoot,
                         QStringLiteral("no free scratch name for the decision-number table"));
    try {
        db_.attach(name_, path_);
    } catch (...) {
        QFile::remove(path_);
        throw;
    }
}

DecisionNumberTable::~DecisionNumberTable() {
    try {
        db_.detach(name_);
    } catch (...) {
        // the file goes all the same
    }
    QFile::remove(path_);
}

} // namespace fx
