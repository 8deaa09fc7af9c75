#pragma once
// A small data set inside an AppContext as the program has it, for the exports: the folders, the
// settings files, the SQL connection over the tables, the town hall's settings, a working month
// and a fixed clock. Rows are added one by one, or read from a case folder of
// tests/fixtures/exports/:
//
//   case.ini    month=01.2024, now=2024-01-15T10:30:00 and the settings (judet, codfiscal,
//               localit, cu1 ... cu11, lim1 ... lim11); "key=value" lines, UTF-8
//   Cereri.csv  a header of column names and one row per application, ";" between values, UTF-8;
//   Oameni.csv  an empty value is left blank, dates are written yyyy-MM-dd; in Cereri.csv a column
//               LUNA (MM.YYYY) gives LUNACRT, which is the working month's otherwise

#include "base/Months.h"
#include "context/AppContext.h"
#include "store/CoreTables.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"
#include "support/InsertRow.h"
#include "support/ScriptedPrompts.h"
#include "support/TestContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace fx::test {

class ExportsFixture {
public:
    // prompts: the window tests' script; the logic's tests ask nothing (a message fails them).
    explicit ExportsFixture(Prompts* prompts = nullptr)
        : t_(dir.path(), prompts ? *prompts : ownPrompts_), ctx(t_.ctx) {
        ensureCoreTables(ctx.folders.data);
        t_.reopen();
        setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        ctx.setWorkingMonth(QStringLiteral("12.2026"));

        SettingsRecord& s = ctx.settings;
        s.localit = QStringLiteral("PADURENI");
        s.judet = SettingsRecord::countyNames().indexOf(QStringLiteral("ALBA"));
        s.codJud = QStringLiteral("01");
        s.codFiscal = QStringLiteral("13548146");
        s.primar = QStringLiteral("ION PRIMARU");
        s.intocmit = QStringLiteral("IOANA INTOCMITU");
    }

    void setNow(const QDateTime& now) {
        ctx.now = [now] { return now; };
    }
    int month() const { return ctx.workingMonthCode(); }

    // One application of the working month (or of `month`), the columns not given left blank.
    qint64 addApplication(QVariantMap values, int month = 0) {
        const qint64 nrcrt = values.contains(QStringLiteral("NRCRT"))
                                 ? values.value(QStringLiteral("NRCRT")).toLongLong()
                                 : lastNrCrt_ + 1;
        lastNrCrt_ = qMax(lastNrCrt_, nrcrt);
        values.insert(QStringLiteral("NRCRT"), nrcrt);
        if (!values.contains(QStringLiteral("LUNACRT")))
            values.insert(QStringLiteral("LUNACRT"), month ? month : this->month());
        if (!values.contains(QStringLiteral("STATUT")))
            values.insert(QStringLiteral("STATUT"), QStringLiteral("APROBAT"));
        insert(QStringLiteral("Cereri"), values);
        return nrcrt;
    }

    void addMember(qint64 nrcrt, const QString& name, const QString& cnp, const QString& role,
                   const QVariant& income = 0) {
        insertMember(*ctx.db, ++lastNrOm_, nrcrt, name, cnp, role, income);
    }

    void insert(const QString& table, const QVariantMap& values) { insertRow(*ctx.db, table, values); }

    // Many rows at once, for the large cases.
    void insertMany(const QString& table, const QStringList& columns, const QList<QVariantList>& rows) {
        ctx.db->detach(table);
        {
            dbf::DbfTable t = dbf::DbfTable::open(ctx.tablePath(table), dbf::DbfTable::Mode::ReadWrite);
            const dbf::FieldList fields = t.fields();
            QList<QVariantList> full;
            full.reserve(rows.size());
            for (const QVariantList& r : rows) {
                QVariantList values(fields.size());
                for (int c = 0; c < columns.size(); ++c)
                    for (int f = 0; f < fields.size(); ++f)
                        if (fields[f].name.compare(columns[c], Qt::CaseInsensitive) == 0)
                            values[f] = r.value(c);
                full.append(values);
            }
            t.appendRows(full);
        }
        ctx.db->attach(table, ctx.tablePath(table));
    }

    // Reads a case folder (see above); false with a QWARN when it is malformed.
    bool loadCase(const QString& folder) {
        QFile ini(folder + QStringLiteral("/case.ini"));
        if (!ini.open(QIODevice::ReadOnly)) return false;
        SettingsRecord& s = ctx.settings;
        for (const QString& line : QString::fromUtf8(ini.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            if (eq < 0) return false;
            const QString key = line.left(eq).trimmed().toLower();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == QLatin1String("month"))
                ctx.setWorkingMonth(value);
            else if (key == QLatin1String("now"))
                setNow(QDateTime::fromString(value, Qt::ISODate));
            else if (key == QLatin1String("judet")) {
                s.judet = SettingsRecord::countyNames().indexOf(value);
                if (s.judet < 0) return false;
            } else if (key == QLatin1String("codjud"))
                s.codJud = value;
            else if (key == QLatin1String("codfiscal"))
                s.codFiscal = value;
            else if (key == QLatin1String("localit"))
                s.localit = value;
            else if (key == QLatin1String("uat"))
                s.uat = value;
            else if (key == QLatin1String("primar"))
                s.primar = value;
            else if (key == QLatin1String("intocmit"))
                s.intocmit = value;
            else if (key.startsWith(QLatin1String("cu")) && key.mid(2).toInt() >= 1 &&
                     key.mid(2).toInt() <= 11)
                s.cu[key.mid(2).toInt() - 1] = value.toDouble();
            else if (key.startsWith(QLatin1String("lim")) && key.mid(3).toInt() >= 1 &&
                     key.mid(3).toInt() <= 11)
                s.lim[key.mid(3).toInt() - 1] = value.toDouble();
            else
                return false;
        }
        for (const QString& table : {QStringLiteral("Cereri"), QStringLiteral("Oameni")}) {
            QFile csv(folder + QLatin1Char('/') + table + QStringLiteral(".csv"));
            if (!csv.open(QIODevice::ReadOnly)) continue;
            const QStringList lines =
                QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            const QStringList header = lines.value(0).split(QLatin1Char(';'));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QStringList cells = lines[i].split(QLatin1Char(';'));
                if (cells.size() != header.size()) {
                    qWarning("%s line %d: %d values for %d columns", qPrintable(csv.fileName()), int(i + 1),
                             int(cells.size()), int(header.size()));
                    return false;
                }
                QVariantMap row;
                for (qsizetype c = 0; c < header.size(); ++c)
                    if (!cells[c].isEmpty()) row.insert(header[c].trimmed(), cells[c]);
                if (row.contains(QStringLiteral("LUNA")))
                    row.insert(QStringLiteral("LUNACRT"),
                               monthCode(row.take(QStringLiteral("LUNA")).toString()));
                if (table == QLatin1String("Cereri")) {
                    if (!row.contains(QStringLiteral("LUNACRT")))
                        row.insert(QStringLiteral("LUNACRT"), month());
                    addApplication(row);
                } else
                    insert(table, row);
            }
        }
        return true;
    }

    QTemporaryDir dir;

private:
    ScriptedPrompts ownPrompts_;
    TestContext t_;

public:
    AppContext& ctx;

private:
    qint64 lastNrCrt_ = 0;
    qint64 lastNrOm_ = 0;
};

} // namespace fx::test
