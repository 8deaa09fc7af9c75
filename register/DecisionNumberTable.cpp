#include "register/DecisionNumberTable.h"

#include "store/ProgramFolders.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"
#include "store/sql/Database.h"

#include <QFile>

#include <cstdio>

namespace fx {

namespace {

// Rows are written in blocks, so that a data set of many months never sits in memory whole.
constexpr int kBlock = 4096;

} // namespace

QString decisionText(const QString& number, const QDate& date) {
    const QString n = number.trimmed();
    if (!date.isValid()) return n;
    // dd.MM.yyyy, written by hand: a data set of many months has hundreds of thousands of them
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    char text[16];
    std::snprintf(text, sizeof text, "/%02d.%02d.%04d", day, month, year);
    return n + QLatin1String(text);
}

QString makeDecisionNumberTable(sql::Database& db, const QString& scratchRoot) {
    // the table is read straight from its file, in record order: a report of a large data set builds
    // it from some hundred thousand rows
    const QString cereri = db.attachedPath(QStringLiteral("Cereri"));
    if (cereri.isEmpty()) throw sql::Error(1, QStringLiteral("no such table: Cereri"));
    const QString path = scratchFile(scratchRoot, QStringLiteral("NrData"), QStringLiteral(".dbf"));
    if (path.isEmpty()) return {};
    QFile::remove(path);
    try {
        dbf::DbfTable source = dbf::DbfTable::open(cereri);
        const int nrcrt = source.requireField(u"NRCRT"), number = source.requireField(u"NR_DISP"),
                  date = source.requireField(u"DATADISP");
        dbf::DbfTable table =
            dbf::DbfTable::create(path, {dbf::FieldDef::numeric(QStringLiteral("NRCRT"), 12),
                                         dbf::FieldDef::text(QStringLiteral("NRD"), 16),
                                         dbf::FieldDef::date(QStringLiteral("DATAD")),
                                         dbf::FieldDef::text(QStringLiteral("NR_DISP"), 27)});
        QList<QVariantList> block;
        block.reserve(kBlock);
        dbf::RecordScanner scan(source);
        while (scan.nextLive()) {
            const QString n = scan.value(number).toString().trimmed();
            const QVariant d = scan.value(date);
            const QDate day = d.toDate();
            block.append({scan.value(nrcrt), n, day.isValid() ? d : QVariant(), decisionText(n, day)});
            if (block.size() == kBlock) {
                table.appendRows(block);
                block.clear();
            }
        }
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
