#pragma once
// The reporting-period dialog "Rapoarte": two dates, "de la" (Data0) and "pana la" (Data1),
// proposed as the current heating season; "&Am ales" accepts a range whose end is not before its
// start, otherwise the balloon "Perioada incorecta!" points at the end date.

#include <QDate>
#include <QDialog>

class QDateEdit;
class QPushButton;

namespace fx {

class Prompts;

class TPerSelect : public QDialog {
    Q_OBJECT
public:
    explicit TPerSelect(Prompts& prompts, QWidget* parent = nullptr,
                        const QDate& today = QDate::currentDate());

    // Shows the dialog; true when a valid range was chosen.
    bool execute();
    QDate from() const;
    QDate to() const;

protected:
private:
    void BitBtn1Click();

    Prompts& prompts_;
    QDateEdit* Data0;
    QDateEdit* Data1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

} // namespace fx
