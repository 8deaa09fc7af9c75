#pragma once
// The dialog "Cereri" / "Pune data la cereri": the date of application of the applications
// numbered from .. to .. of the working month. "&Pune Data" checks the numbers (balloons
// "Numar incorect!" and "Intervalul ales este incorect!"), sets the date, says so and closes;
// "&Renunt" or Escape gives up.

#include <QDialog>

class QDateEdit;

namespace fx {

class AppContext;
class TNumericF;

class TNrCereriF : public QDialog {
    Q_OBJECT
public:
    explicit TNrCereriF(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the dialog with both numbers 0 and today's date; true when the dates were set.
    bool execute();
    // Both numbers 0 and today's date, as each opening starts.
    void reset();

    TNumericF* firstField() const { return first_; }
    TNumericF* lastField() const { return last_; }
    QDateEdit* dateField() const { return date_; }

private:
    void putDateClicked();

    AppContext& ctx_;
    TNumericF* first_;
    TNumericF* last_;
    QDateEdit* date_;
};

} // namespace fx
