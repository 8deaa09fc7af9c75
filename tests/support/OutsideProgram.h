#pragma once
// The programs of the Linux side that a test checks the files it wrote with (python3 and its
// readers, xmllint, LibreOffice, Gnumeric, the poppler tools), started for the test. On Linux
// they start as they are; the Windows build's tests run under Wine, where a Linux program's output
// and exit code never come back to the program that started it: there they go through the helper
// outside-run (support/windows/OutsideRun.cpp), which hands both back and gives the program the
// Linux paths of the Windows paths among its arguments.
//
//   QProcess p;
//   fx::test::startOutside(p, QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
//   p.waitForFinished(60000);

#include <QProcess>
#include <QStringList>

namespace fx::test {

void startOutside(QProcess& process, const QString& program, const QStringList& arguments);

// Whether the Linux side has the program (looked for in /usr/bin and /bin under Wine).
bool outsideProgramExists(const QString& name);

} // namespace fx::test
