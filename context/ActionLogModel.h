#pragma once
// The rows of the action log Log.dbf as a read-only table for the change history: the columns
// "Data" (DATAL, dd.MM.yyyy), "Ora" (ORA), "Actiunea" (ACTIUNE), "Operator" (UTILIZATOR), the
// rows in the order of IDLOG, the newest last.

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>

namespace fx::sql {
class Database;
}

namespace fx {

class ActionLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Data, Ora, Actiunea, Operator, ColumnCount };

    struct Row {
        QDate date;
        QString time;
        QString action;
        QString operatorText;
    };

    explicit ActionLogModel(QObject* parent = nullptr);

    // Reads every row of the log at logPath through db (attached as "Log" when it is not yet).
    // Throws fx::sql::Error when the log cannot be read.
    void load(sql::Database& db, const QString& logPath);
    void setRows(QList<Row> rows);
    // Forgets the rows (the window closed).
    void clear();
    const QList<Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Row> rows_;
};

} // namespace fx
