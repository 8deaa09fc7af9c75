// fornixa-gen: writes a made-up data set.
//   fornixa-gen [--months N] [--per-month M] [--seed S] DIR    large tables (default 40 x 5000)
//   fornixa-gen --demo DIR                                     a small demo data set with settings

#include "store/DataSetGenerator.h"
#include "store/dbf/DbfError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

// Options and folder may come in any order, since arguments are taken off the front until none is
// left or one is refused. Exit codes: 2 for a usage error, 1 for a table error, 0 on success.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    fx::DataSetGenerator::Options o;
    QString demo, folder;
    // Takes the value after an option. A missing, non-numeric, zero or negative value returns
    // false and leaves the target's default alone.
    auto number = [&](int& target) {
        bool ok = false;
        const int v = args.isEmpty() ? 0 : args.takeFirst().toInt(&ok);
        if (!ok || v <= 0) return false;
        target = v;
        return true;
    };
    bool ok = true;
    while (ok && !args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--months"))
            ok = number(o.months);
        else if (a == QLatin1String("--per-month"))
            ok = number(o.perMonth);
        else if (a == QLatin1String("--seed")) {
            int s = 0;
            ok = number(s);
            // After a refused value this stores 0, but ok is then false and the usage exit comes
            // before o is used.
            o.seed = quint32(s);
        } else if (a == QLatin1String("--demo") && !args.isEmpty())
            demo = args.takeFirst();
        else if (!a.startsWith(QLatin1String("--")) && folder.isEmpty())
            folder = a;
        else
            ok = false;
    }
    // The two are equal when both are empty or both are given, so exactly one of --demo and DIR
    // must be present. With --demo, --months and the like are parsed but not passed on.
    if (!ok || (demo.isEmpty() == folder.isEmpty())) {
        std::fprintf(stderr, "usage: fornixa-gen [--months N] [--per-month M] [--seed S] DIR\n"
                             "       fornixa-gen --demo DIR\n");
        return 2;
    }
    try {
        QElapsedTimer t;
        t.start();
        const auto c = demo.isEmpty() ? fx::DataSetGenerator::writeTables(folder, o)
                                      : fx::DataSetGenerator::writeDemo(demo);
        std::printf("%s: Cereri %lld, Oameni %lld, Log %lld rows in %.1f s\n",
                    qPrintable(demo.isEmpty() ? folder : demo), c.cereri, c.oameni, c.log,
                    t.elapsed() / 1000.0);
    } catch (const fx::dbf::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
