/*
 * Draws a horizontal header in which neighbouring columns can share a title above their own.
 * addBand() keeps the ranges in bands_ from overlapping, so a column has at most one band.
 * paintSection() looks that band up and splits the cell in two, drawing both parts through
 * paintCell(). rowHeight() is the common measure: the size hints reserve two rows of it, and
 * painting gives one to the band.
 */
#include "app/widgets/BandedHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace fx {

BandedHeaderView::BandedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(false);
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // a column that changes width moves the middle of its band: the whole band is drawn again
    connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
}

// Two ranges overlap when each starts no later than the other ends: beside a band 0..1, the range
// 1..3 is refused and 2..3 accepted. The column count is not checked here; bandRect() stops at
// count().
bool BandedHeaderView::addBand(const QString& title, int first, int last) {
    if (first < 0 || last < first) return false;
    for (const Band& b : bands_)
        if (first <= b.last && b.first <= last) return false;
    bands_.append({title, first, last});
    updateGeometry();
    viewport()->update();
    return true;
}

void BandedHeaderView::clearBands() {
    bands_.clear();
    updateGeometry();
    viewport()->update();
}

// The pointer leads into bands_, so it must not be kept across addBand() or clearBands().
const BandedHeaderView::Band* BandedHeaderView::bandOf(int logicalIndex) const {
    for (const Band& b : bands_)
        if (b.first <= logicalIndex && logicalIndex <= b.last) return &b;
    return nullptr;
}

QRect BandedHeaderView::bandRect(const Band& band) const {
    // The reversed start values let the first visible column set both edges; if all are hidden,
    // left stays above right and the result is empty. Columns 80 and 60 wide, scrolled by 50, give
    // a rectangle from -50 with width 140.
    int left = INT_MAX, right = INT_MIN;
    for (int i = band.first; i <= band.last && i < count(); ++i) {
        if (isSectionHidden(i)) continue;
        const int x = sectionViewportPosition(i);
        left = qMin(left, x);
        right = qMax(right, x + sectionSize(i));
    }
    if (left >= right) return {};
    return QRect(left, 0, right - left, rowHeight());
}

int BandedHeaderView::rowHeight() const {
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    // A fixed sample text makes the height independent of the titles, so both rows match.
    opt.text = QStringLiteral("Ag");
    const QSize s = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    return qMax(s.height(), fontMetrics().height() + 6);
}

QSize BandedHeaderView::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(2 * rowHeight());
    return s;
}

QSize BandedHeaderView::sectionSizeFromContents(int logicalIndex) const {
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    s.setHeight(2 * rowHeight());
    return s;
}

void BandedHeaderView::paintCell(QPainter* painter, const QRect& rect, const QRect& clip, const QString& text,
                                 int logicalIndex, bool isBand) const {
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = text;
    opt.textAlignment =
        isBand ? Qt::AlignCenter
               : Qt::Alignment(
                     model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt()
                             : 0);
    // A model that gives no alignment yields 0 here, which has no horizontal part and so falls
    // back to the header's default.
    if (!(opt.textAlignment & Qt::AlignHorizontal_Mask)) opt.textAlignment = defaultAlignment();
    opt.position = QStyleOptionHeader::Middle;
    opt.sortIndicator = QStyleOptionHeader::None;
    if (!isEnabled()) opt.state &= ~QStyle::State_Enabled;
    painter->save();
    // Intersecting keeps any clip the painter already has, and restore() lifts this one before the
    // next cell.
    painter->setClipRect(clip, Qt::IntersectClip);
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
}

void BandedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const Band* band = bandOf(logicalIndex);
    if (!band) {
        paintCell(painter, rect, rect, title, logicalIndex, false);
        return;
    }
    const int h = rowHeight();
    // the band's part over this column: the band is drawn whole and cut to this column, so its
    // title sits in the middle of the band however the columns are scrolled
    QRect whole = bandRect(*band);
    // setTop() moves only the upper edge and so changes the height, which is why the height is set
    // after it.
    whole.setTop(rect.top());
    whole.setHeight(h);
    paintCell(painter, whole, QRect(rect.left(), rect.top(), rect.width(), h), band->title, logicalIndex,
              true);
    // The column's title takes all that is left: with h 24 and a cell 50 high, it gets 26.
    const QRect lower(rect.left(), rect.top() + h, rect.width(), rect.height() - h);
    paintCell(painter, lower, lower, title, logicalIndex, false);
}

} // namespace fx
