#pragma once
// The change history "Istoric modificari date": the action log in a read-only grid, the newest
// action selected. Children by objectName: "Label1" (the heading), "DBGrid1" (the grid, a
// QTableView with a BandedHeaderView), "BitBtn1" ("&Inchide").

#include "context/ActionLogModel.h"

#include <QDialog>

class QTableView;
class QPushButton;

namespace fx {

class AppContext;
class BandedHeaderView;

class TLogView : public QDialog {
    Q_OBJECT
public:
    explicit TLogView(AppContext& ctx, QWidget* parent = nullptr);

    // Reads the log of the data folder, shows it modally on the newest row, and forgets the rows
    // when the window closes. A log that cannot be read is reported and nothing is shown.
    void showHistory();

    // Reads the log and places the grid on the newest row, without showing the window (the
    // screenshot tour shows it on its own); false after a reported failure.
    bool loadRows();

    ActionLogModel& model() { return model_; }
    QTableView* grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* event) override; // centred on the screen

private:
    AppContext& ctx_;
    ActionLogModel model_;
    QTableView* grid_;
    BandedHeaderView* header_;
    QPushButton* close_;
};

} // namespace fx
