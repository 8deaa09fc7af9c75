#pragma once
// A program context over a temporary folder, as the start-up would make it, for tests of windows
// and operations that take an AppContext:
//
//   QTemporaryDir dir;
//   fx::test::ScriptedPrompts prompts;
//   fx::test::TestContext t(dir.path(), prompts);        // <dir>/prog/Data, <dir>/machine
//   fx::DataSetGenerator::writeDemo(t.ctx.folders.data); // or tables of one's own
//   t.reopen();                                          // tables attached, settings and month read
//   TForm4 w(t.ctx);

#include "context/AppContext.h"

#include <QDateTime>
#include <QDir>

namespace fx::test {

struct TestContext {
    AppContext ctx;

    TestContext(const QString& root, Prompts& prompts) {
        ctx.folders.program = root + QStringLiteral("/prog");
        ctx.folders.data = ctx.folders.program + QStringLiteral("/Data");
        ctx.folders.localData = ctx.folders.data;
        ctx.folders.scratchRoot = ctx.folders.program + QStringLiteral("/Temp");
        ctx.folders.privateDir = ctx.folders.program + QStringLiteral("/TMP0");
        ctx.folders.machine = root + QStringLiteral("/machine");
        for (const QString& f : {ctx.folders.data, ctx.folders.privateDir, ctx.folders.machine})
            QDir().mkpath(f);
        ctx.operatorText = QStringLiteral("TEST - clerk");
        ctx.prompts = &prompts;
        ctx.now = [] { return QDateTime(QDate(2026, 11, 20), QTime(10, 0)); };
        reopen();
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
