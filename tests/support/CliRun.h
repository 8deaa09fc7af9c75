#pragma once
// fornixa-cli run by a test: its exit code and what it wrote, with the clock fixed (FORNIXA_NOW).
//
//   const fx::test::CliRun r = fx::test::runCli({"--program", prog, "--machine-dir", m}, {"check"},
//                                                "2026-12-14T10:00:00");

#include <QProcess>
#include <QStringList>

namespace fx::test {

struct CliRun {
    int code = -1; // -1 when it did not end in time
    QString out, err;
};

inline CliRun runCli(const QStringList& globalOptions, const QStringList& args, const QString& now,
                     int timeoutMs = 120000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FORNIXA_NOW"), now);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(FORNIXA_BINARY_DIR "/fornixa-cli"), globalOptions + args);
    if (!p.waitForFinished(timeoutMs)) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace fx::test
