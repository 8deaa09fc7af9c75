#pragma once
// A data set of a few applications made by hand, inside an AppContext as the program has it: the
// folders, the settings files, the SQL connection over the tables, the town hall's settings, the
// working month 12.2026 and a fixed clock.

#include "base/Months.h"
#include "context/AppContext.h"
#include "store/CoreTables.h"
#include "store/sql/Database.h"
#include "support/InsertRow.h"
#include "support/TestContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace fx::test {

inline constexpr int kMonth = 2026 * 12 + 11; // 12.2026
inline constexpr int kOtherMonth = kMonth - 1;

class DecisionsFixture {
public:
    explicit DecisionsFixture(Prompts* prompts = nullptr)
        : t(dir.path(), prompts,
            {.programFolder = {},
             .tables = TestContext::Tables::Empty,
             .workingMonth = monthText(kMonth),
             .now = QDateTime(QDate(2026, 12, 14), QTime(10, 0)),
             .operatorText = QStringLiteral("PC - test")}),
          ctx(t.ctx) {
        SettingsRecord& s = ctx.settings;
        s.localit = QStringLiteral("PADURENI");
        s.tipLocalitate = 0;
        s.judet = SettingsRecord::countyNames().indexOf(QStringLiteral("BACAU"));
        s.primar = QStringLiteral("ION PRIMARU");
        s.secretar = QStringLiteral("ANA SECRETARU");
        s.contabil = QStringLiteral("DAN CONTABILU");
        s.intocmit = QStringLiteral("IOANA INTOCMITU");
        s.director = QStringLiteral("VASILE DIRECTORU");
    }

    // One application of the working month (or of `month`), the columns not given left blank.
    qint64 addApplication(QVariantMap values, int month = kMonth) {
        const qint64 nrcrt = ++lastNrCrt_;
        values.insert(QStringLiteral("NRCRT"), nrcrt);
        values.insert(QStringLiteral("LUNACRT"), month);
        values.insert(QStringLiteral("LUNADEC"), month);
        if (!values.contains(QStringLiteral("STATUT")))
            values.insert(QStringLiteral("STATUT"), QStringLiteral("APROBAT"));
        insert(QStringLiteral("Cereri"), values);
        return nrcrt;
    }

    void addMember(qint64 nrcrt, const QString& name, const QString& cnp, const QString& role,
                   double income = 0) {
        insertMember(*ctx.db, ++lastNrOm_, nrcrt, name, cnp, role, income);
    }

    void insert(const QString& table, const QVariantMap& values) { insertRow(*ctx.db, table, values); }

    // A small template in the data folder: one line of placeholders per record.
    void writeTemplate(const QString& name, const QByteArray& bodyLine) {
        QFile f(ctx.folders.data + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\\rtf1\\ansi\\deff0\r\n\\pard " + bodyLine + "\\par\r\n}\r\n");
    }

    // The body lines of a document made from such a template, one per record.
    static QStringList bodyLines(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (QByteArray line : f.readAll().split('\n')) {
            line = line.trimmed();
            if (line.startsWith("\\pard "))
                lines << QString::fromLatin1(line.mid(6).chopped(line.endsWith("\\par") ? 4 : 0));
        }
        return lines;
    }

    QTemporaryDir dir;
    TestContext t;
    AppContext& ctx;

private:
    qint64 lastNrCrt_ = 0;
    qint64 lastNrOm_ = 0;
};

} // namespace fx::test
