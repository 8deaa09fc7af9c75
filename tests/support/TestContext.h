#pragma once
// A program context over a temporary folder, as the start-up would make it, for tests of windows
// and operations that take an AppContext:
//
//   QTemporaryDir dir;
//   fx::test::ScriptedPrompts prompts;
//   fx::test::TestContext t(dir.path(), prompts);        // <dir>/prog/Data, <dir>/machine, no tables
//   fx::DataSetGenerator::writeDemo(t.ctx.folders.data); // or tables of one's own
//   t.reopen();                                          // tables attached, settings and month read
//   TForm4 w(t.ctx);
//
//   fx::test::TestContext t(dir.path(), prompts, {.tables = Tables::Empty, .workingMonth = "12.2026"});

#include "context/AppContext.h"
#include "store/CoreTables.h"
#include "store/DataSetGenerator.h"

#include <QDateTime>
#include <QDir>

namespace fx::test {

struct TestContextOptions {
    enum class Tables {
        None,  // the data folder as the test leaves it
        Empty, // the three core tables, empty
        Demo,  // the made-up data set of a commune (DataSetGenerator::writeDemo), 12.2026 in use
    };
    QString programFolder = QStringLiteral("prog"); // below the root; empty: the root itself
    Tables tables = Tables::None;
    QString workingMonth{}; // stored at once when given; otherwise read from the data-set file
    QDateTime now = QDateTime(QDate(2026, 11, 20), QTime(10, 0)); // the clock of the logic
    QString operatorText = QStringLiteral("TEST - clerk");
};

struct TestContext {
    using Options = TestContextOptions;
    using Tables = TestContextOptions::Tables;

    AppContext ctx;

    TestContext(const QString& root, Prompts& prompts, const Options& options = {})
        : TestContext(root, &prompts, options) {}
    TestContext(const QString& root, Prompts* prompts, const Options& options = {}) {
        ctx.folders.program =
            options.programFolder.isEmpty() ? root : root + QLatin1Char('/') + options.programFolder;
        ctx.folders.data = ctx.folders.program + QStringLiteral("/Data");
        ctx.folders.localData = ctx.folders.data;
        ctx.folders.scratchRoot = ctx.folders.program + QStringLiteral("/Temp");
        ctx.folders.documents = ctx.folders.program + QStringLiteral("/Documente");
        ctx.folders.privateDir = ctx.folders.program + QStringLiteral("/TMP0");
        ctx.folders.machine = root + QStringLiteral("/machine");
        for (const QString& f : {ctx.folders.data, ctx.folders.privateDir, ctx.folders.machine})
            QDir().mkpath(f);
        if (options.tables == Tables::Demo) DataSetGenerator::writeDemo(ctx.folders.data);
        if (options.tables != Tables::None) ensureCoreTables(ctx.folders.data);
        ctx.operatorText = options.operatorText;
        ctx.prompts = prompts;
        ctx.now = [now = options.now] { return now; };
        reopen();
        if (!options.workingMonth.isEmpty()) ctx.setWorkingMonth(options.workingMonth);
    }

    // The connection made again over the data folder's tables, the settings record and the
    // working month read again from the settings files.
    void reopen() {
        ctx.files = SettingsFiles(ctx.folders.machine, ctx.folders.data, ctx.folders.program);
        ctx.db.reset();
        ctx.db = std::make_unique<sql::Database>(ctx.folders.privateDir);
        ctx.db->attachFolder(ctx.folders.data);
        ctx.settings = SettingsRecord::load(ctx.files);
        ctx.loadWorkingMonth();
    }
};

} // namespace fx::test
