#pragma once
// What the application list's grid shows at first, for the benchmarks: the model reset and the
// cells of the first screen formatted.

#include "register/ui/ApplicationListModel.h"

#include <algorithm>

namespace fx::bench {

inline void showFirstScreen(ApplicationListModel& model) {
    static volatile qint64 sink = 0; // keeps the formatting from being optimised away
    model.reload();
    qint64 n = 0;
    for (int r = 0; r < std::min(30, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            n += model.data(model.index(r, c), Qt::DisplayRole).toString().size();
    sink = sink + n;
}

} // namespace fx::bench
