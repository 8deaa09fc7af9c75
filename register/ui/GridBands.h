#pragma once
// The group bands over the application list's columns ("Cererea", "Solicitant", ...): a two-row
// header on the grid, each band over its run of neighbouring columns with the same band title.

class QTableView;

namespace fx {

class ApplicationListModel;

// Puts the banded header on the grid (before its model is set).
void installBandedHeader(QTableView* grid);
// The bands of the model's columns (after the model is set).
void addBands(QTableView* grid, const ApplicationListModel& model);

} // namespace fx
