#include "register/ui/GridBands.h"

#include "register/ui/ApplicationListModel.h"

#include <QTableView>

#if __has_include("app/BandedHeaderView.h")
#include "app/BandedHeaderView.h"
#define FX_HAS_BANDED_HEADER 1
#endif

namespace fx {

void installBandedHeader(QTableView* grid) {
#ifdef FX_HAS_BANDED_HEADER
    auto* header = new BandedHeaderView(grid);
    header->setObjectName(QStringLiteral("Benzi"));
    grid->setHorizontalHeader(header);
#else
    Q_UNUSED(grid);
#endif
}

void addBands(QTableView* grid, const ApplicationListModel& model) {
#ifdef FX_HAS_BANDED_HEADER
    auto* header = qobject_cast<BandedHeaderView*>(grid->horizontalHeader());
    if (!header) return;
    header->clearBands();
    const int n = model.columnCount();
    for (int first = 0; first < n;) {
        const QString band = model.column(first).band;
        int last = first;
        while (last + 1 < n && model.column(last + 1).band == band)
            ++last;
        if (!band.isEmpty()) header->addBand(band, first, last);
        first = last + 1;
    }
#else
    Q_UNUSED(grid);
    Q_UNUSED(model);
#endif
}

} // namespace fx
