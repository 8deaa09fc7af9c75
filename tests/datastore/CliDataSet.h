#pragma once
// A data set for the tests that run the real fornixa-cli on it: two months (11.2026, 12.2026) of
// 40 applications each with their members, 01.2027 the working month, checked once as the program
// opens it, so that opening it again changes nothing.

#include "support/CliRun.h"
#include "support/Files.h"

#include "store/DataSetGenerator.h"
#include "store/IniFile.h"
#include "store/dbf/DbfTable.h"

#include <QTemporaryDir>

namespace fx::test {

struct CliDataSet {
    static constexpr int kApplications = 80; // Cereri.dbf longer than 65535 bytes
    static inline const QString kNow = QStringLiteral("2026-12-20T10:00:00");

    QTemporaryDir root;
    QString program = root.filePath(QStringLiteral("prog"));
    QString data = program + QStringLiteral("/Data");

    CliDataSet() {
        DataSetGenerator::writeTables(data, {.months = 2, .perMonth = kApplications / 2, .logRows = 10});
        IniFile(data + QStringLiteral("/Fornixa.set"))
            .writeText(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), QStringLiteral("01.2027"));
        const CliRun r = cli({QStringLiteral("check")});
        if (r.code != 0) qFatal("check: %s", qPrintable(r.err));
    }
    CliRun cli(const QStringList& args) const {
        return runCli({QStringLiteral("--program"), program, QStringLiteral("--data"), data,
                       QStringLiteral("--machine-dir"), root.filePath(QStringLiteral("machine"))},
                      args, kNow);
    }
    QString table(const QString& name) const {
        return dbf::DbfTable::resolvePath(data + QLatin1Char('/') + name + QStringLiteral(".dbf"));
    }
    Tree files() const { return tree(data); }
};

} // namespace fx::test
