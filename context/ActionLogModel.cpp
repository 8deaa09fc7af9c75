/*
 * Holds the action log in memory as a read-only table of date, time, action and operator for Qt
 * views. load reads the rows from the log database and hands them to setRows, which swaps the
 * whole list inside a model reset; clear does the same with an empty list. data and headerData
 * then answer the views from that list alone, so later changes in the database show only after
 * another load.
 */
#include "context/ActionLogModel.h"

#include "store/sql/Database.h"

namespace fx {

ActionLogModel::ActionLogModel(QObject* parent) : QAbstractTableModel(parent) {}

// Attaches the file just once: when "Log" is attached already, that database is read and logPath
// is not used. The rows are gathered before setRows, so a query that throws leaves the shown list
// as it was.
void ActionLogModel::load(sql::Database& db, const QString& logPath) {
    const QString name = QStringLiteral("Log");
    if (db.attachedPath(name).isEmpty()) db.attach(name, logPath);
    QList<Row> rows;
    // rowid settles the order of entries with equal or missing IDLOG.
    db.forEach(QStringLiteral("SELECT DATAL, ORA, ACTIUNE, UTILIZATOR FROM Log ORDER BY IDLOG, rowid"), {},
               [&](const sql::Row& r) {
                   // A text that is no ISO date gives an invalid QDate, which data shows as an
                   // empty cell.
                   rows.append({QDate::fromString(r.value(0).toString(), Qt::ISODate), r.value(1).toString(),
                                r.value(2).toString(), r.value(3).toString()});
                   return true;
               });
    setRows(std::move(rows));
}

void ActionLogModel::setRows(QList<Row> rows) {
    // The swap must stay between the two reset calls, or views would keep indexes into the old
    // list.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ActionLogModel::clear() {
    setRows({});
}

// A table has no child rows, so a valid parent gets 0.
int ActionLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ActionLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ActionLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& r = rows_[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Data:
            return r.date.isValid() ? r.date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        case Ora:
            return r.time;
        case Actiunea:
            return r.action;
        case Operator:
            return r.operatorText;
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && (index.column() == Data || index.column() == Ora))
        return int(Qt::AlignCenter);
    return {};
}

QVariant ActionLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers are left to Qt, which numbers them from 1.
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        switch (section) {
        case Data:
            return QStringLiteral("Data");
        case Ora:
            return QStringLiteral("Ora");
        case Actiunea:
            return QStringLiteral("Actiunea");
        case Operator:
            return QStringLiteral("Operator");
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int((section == Data || section == Ora ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

} // namespace fx
