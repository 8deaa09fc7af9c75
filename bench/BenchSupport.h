#pragma once
// What the benchmarks share: the options --data DIR and --runs N, the large data set written by
// the generator when the folder has none, medians and timing.

#include "store/DataSetGenerator.h"
#include "store/dbf/DbfTable.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace fx::bench {

struct Options {
    QString data; // the data set's folder
    int runs = 7;
};

// --data DIR and --runs N from the arguments (others are left to the caller); the tables of the
// generator's options are written into DIR when it holds no Cereri.dbf.
inline Options options(const QStringList& args, const QString& defaultFolder, int defaultRuns,
                       const DataSetGenerator::Options& generated = {}) {
    Options o{defaultFolder, defaultRuns};
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--data"))
            o.data = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            o.runs = std::max(1, args[i + 1].toInt());
    }
    if (!dbf::DbfTable::exists(o.data + QStringLiteral("/Cereri.dbf"))) {
        std::printf("writing the data set into %s ...\n", qPrintable(o.data));
        DataSetGenerator::writeTables(o.data, generated);
    }
    return o;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds that f takes.
inline double timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

} // namespace fx::bench
