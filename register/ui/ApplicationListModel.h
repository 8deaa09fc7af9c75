#pragma once
// The application list's grid model: the columns of applicationListColumns() over the rows of an
// ApplicationList, read-only. Dates show as dd.MM.yyyy, amounts with two decimals, numbers to
// the right. The band over a column is the header's BandRole.

#include "register/ApplicationList.h"

#include <QAbstractTableModel>

namespace fx {

class ApplicationListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BandRole = Qt::UserRole + 1;  // header: the band's title, empty when none
    static constexpr int FieldRole = Qt::UserRole + 2; // header: the query column's name
    static constexpr int ValueRole = Qt::UserRole + 3; // cell: the value (QDate for dates)

    explicit ApplicationListModel(ApplicationList& list, QObject* parent = nullptr);

    // After the list was read again or filtered.
    void reload();

    ApplicationList& list() { return list_; }
    const ListColumn& column(int section) const { return applicationListColumns()[section]; }
    int sectionOf(const QString& field) const; // -1 when the grid has no such column

    // A cell as the grid shows it, and as the export takes it (QDate, numbers, text).
    QString text(int row, int section) const;
    QVariant value(int row, int section) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ApplicationList& list_;
    QList<int> source_; // query column of each section
    QList<bool> isDate_;
};

} // namespace fx
