/*
 * Shows the rows of an ApplicationList as a flat Qt table with one section for each entry of
 * applicationListColumns(). source_ maps a section to its query column and holds -1 until reload()
 * fills it, so reload() has to run before cells are read. value() turns stored dates into QDate,
 * text() formats that result, and data() hands out either by role. The row count is read straight
 * from the list, so a change there must be followed by reload().
 */
#include "register/ui/ApplicationListModel.h"

#include "reports/GridExport.h"

#include <QDate>

namespace fx {

namespace {

bool isDateField(const QString& field) {
    return field == QLatin1String("DATACERE") || field == QLatin1String("DATADISP");
}

// Goes by the stored type: a number held as text isn't numeric here and is aligned left.
bool isNumeric(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Int;
}

} // namespace

ApplicationListModel::ApplicationListModel(ApplicationList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
    for (const ListColumn& c : applicationListColumns())
        isDate_ << isDateField(c.field);
    source_.fill(-1, applicationListColumns().size());
}

// The reset calls enclose the new mapping, so that attached views drop their old indexes and read
// everything again.
void ApplicationListModel::reload() {
    beginResetModel();
    const QList<ListColumn>& columns = applicationListColumns();
    for (int s = 0; s < columns.size(); ++s)
        source_[s] = list_.columnIndex(columns[s].field);
    endResetModel();
}

int ApplicationListModel::sectionOf(const QString& field) const {
    const QList<ListColumn>& columns = applicationListColumns();
    for (int s = 0; s < columns.size(); ++s)
        if (columns[s].field.compare(field, Qt::CaseInsensitive) == 0) return s;
    return -1;
}

// A section out of range falls back to column -1 and counts as no date. Date text that isn't in
// ISO form, or is empty, gives an empty value instead of the raw text.
QVariant ApplicationListModel::value(int row, int section) const {
    const QVariant v = list_.value(row, source_.value(section, -1));
    if (isDate_.value(section)) {
        const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    return v;
}

QString ApplicationListModel::text(int row, int section) const {
    return gridCellText(value(row, section));
}

// A valid parent is a cell, and cells of a table have no children, hence 0.
int ApplicationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.count();
}

int ApplicationListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(applicationListColumns().size());
}

QVariant ApplicationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case ValueRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return isNumeric(list_.value(index.row(), source_.value(index.column(), -1)))
                   ? int(Qt::AlignRight | Qt::AlignVCenter)
                   : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ApplicationListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range must be tested here because column() indexes the list of columns without a check
    // of its own.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return column(section).title;
    case BandRole:
        return column(section).band;
    case FieldRole:
        return column(section).field;
    default:
        return {};
    }
}

Qt::ItemFlags ApplicationListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace fx
