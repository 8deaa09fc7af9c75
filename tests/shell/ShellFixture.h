#pragma once
// A program folder of its own for a test: <tmp>/program (the folder the program file would be
// in), <tmp>/machine (the machine settings file), <tmp>/drives (where the folder of automatic
// saves is looked for), and the start-up sequence run on it with scripted prompts.

#include "base/Progress.h"
#include "context/AppContext.h"
#include "context/StartUp.h"
#include "platform/Platform.h"
#include "support/ScriptedPrompts.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace fx::test {

// The start-up window of the tests: remembers the steps shown.
class RecordingView final : public StartUpView {
public:
    void setStep(const QString& text) override { steps << text; }
    Progress& bar() override { return progress; }
    QStringList steps;
    NullProgress progress;
};

struct ProgramFolder {
    QTemporaryDir tmp;
    QString program, machine, drives;

    ProgramFolder() {
        program = tmp.filePath(QStringLiteral("program"));
        machine = tmp.filePath(QStringLiteral("machine"));
        drives = tmp.filePath(QStringLiteral("drives"));
        for (const QString& d : {program, machine, drives})
            QDir().mkpath(d);
        platform::setMachineDirOverride(machine);
        qputenv("FORNIXA_SAVE_ROOTS", drives.toLocal8Bit());
    }
    ~ProgramFolder() { platform::setMachineDirOverride({}); }

    QString path(const QString& relative) const { return program + QLatin1Char('/') + relative; }

    // Options as the program uses them, without the desktop: nothing is registered or started.
    StartUpOptions options(const QStringList& arguments = {}) const {
        StartUpOptions o;
        o.programFolder = program;
        o.programPath = program + QStringLiteral("/fornixa");
        o.arguments = arguments;
        o.startProgram = [](const QString&, const QStringList&, const QString&) { return false; };
        o.registerSaveFileType = [](const QString&) {};
        return o;
    }

    // A context with the prompts and a fixed clock, started up on this folder.
    void start(AppContext& ctx, ScriptedPrompts& prompts, StartUpOptions o) const {
        ctx.prompts = &prompts;
        ctx.now = [] { return QDateTime(QDate(2024, 3, 12), QTime(10, 30)); };
        StartUp s(ctx, std::move(o));
        RecordingView view;
        QCOMPARE(s.run(view), StartUp::Outcome::ShowMainWindow);
    }
    void start(AppContext& ctx, ScriptedPrompts& prompts) const { start(ctx, prompts, options()); }
};

} // namespace fx::test
