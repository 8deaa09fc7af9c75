#pragma once
// Rows a report writes into a sheet: column names and rows of values, as a query gives them.

#include <QList>
#include <QStringList>
#include <QVariant>

namespace fx::xls {

class RowSource {
public:
    virtual ~RowSource() = default;
    // A query that was not run gives nothing to fill.
    virtual bool isOpen() const { return true; }
    virtual QStringList columns() const = 0;
    virtual int rowCount() const = 0;
    // Values of row index (0-based), in the order of columns().
    virtual QVariantList row(int index) const = 0;
};

// Rows held in memory (a query's result, or rows a report builds itself).
class TableRows final : public RowSource {
public:
    TableRows() = default;
    TableRows(QStringList columns, QList<QVariantList> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}
    QStringList columns() const override { return columns_; }
    int rowCount() const override { return int(rows_.size()); }
    QVariantList row(int index) const override { return rows_.value(index); }
    void append(QVariantList row) { rows_.append(std::move(row)); }

private:
    QStringList columns_;
    QList<QVariantList> rows_;
};

} // namespace fx::xls
