#pragma once
// A horizontal grid header of two rows: a band with its own title over a run of neighbouring
// columns ("Data si ora" over "Data" and "Ora"), the columns' titles under it; a column outside
// every band has its title over both rows.
//
//   auto* header = new BandedHeaderView(view);
//   view->setHorizontalHeader(header);
//   header->addBand(QStringLiteral("Data si ora"), 0, 1);
//
// Bands are given by logical column; the columns stay in their order (moving them is turned off,
// a band could otherwise be torn apart).

#include <QHeaderView>
#include <QList>

namespace fx {

class BandedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    struct Band {
        QString title;
        int first = 0; // logical columns, first <= last
        int last = 0;
    };

    explicit BandedHeaderView(QWidget* parent = nullptr);

    // Adds a band over the columns first..last; false (nothing added) when the range is empty or
    // overlaps a band already there.
    bool addBand(const QString& title, int first, int last);
    void clearBands();
    const QList<Band>& bands() const { return bands_; }
    // The band over a column, or null.
    const Band* bandOf(int logicalIndex) const;

    // Where a band's title is drawn, in the header's coordinates (empty when it is out of sight).
    QRect bandRect(const Band& band) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    int rowHeight() const;
    void paintCell(QPainter* painter, const QRect& rect, const QRect& clip, const QString& text,
                   int logicalIndex, bool isBand) const;

    QList<Band> bands_;
};

} // namespace fx
