/*
 * Splits the columns into runs of equal neighbouring band titles and gives the grid's
 * BandedHeaderView one band per run.
 */
#include "register/ui/GridBands.h"

#include "app/widgets/BandedHeaderView.h"
#include "register/ui/ApplicationListModel.h"

#include <QTableView>

namespace fx {

void installBandedHeader(QTableView* grid) {
    auto* header = new BandedHeaderView(grid);
    header->setObjectName(QStringLiteral("Benzi"));
    grid->setHorizontalHeader(header);
}

void addBands(QTableView* grid, const ApplicationListModel& model) {
    auto* header = qobject_cast<BandedHeaderView*>(grid->horizontalHeader());
    if (!header) return;
    header->clearBands();
    const int n = model.columnCount();
    // Bands A, A, B give A over columns 0 to 1 and B over 2; a run with an empty title is stepped
    // over without a band.
    for (int first = 0; first < n;) {
        const QString band = model.column(first).band;
        int last = first;
        while (last + 1 < n && model.column(last + 1).band == band)
            ++last;
        if (!band.isEmpty()) header->addBand(band, first, last);
        first = last + 1;
    }
}

} // namespace fx
