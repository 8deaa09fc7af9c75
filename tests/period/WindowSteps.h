#pragma once
// Steps of the clerk in the month windows, each run once the modal window named is showing.

#include "context/AppContext.h"
#include "register/ui/TPerioadaF.h"
#include "support/DialogDriver.h"

#include <QComboBox>
#include <QPushButton>

#include <functional>

namespace fx::test::steps {

using fx::test::child;
using fx::test::closeIfOpen;
using fx::test::whenShown;
// Opens the working-period window and lets the clerk act in it.
inline void inPeriodWindow(AppContext& ctx, std::function<void(QWidget*)> clerk) {
    TPerioadaF w(ctx);
    whenShown("TPerioadaF", [clerk](QWidget* window) {
        clerk(window);
        closeIfOpen(window);
    });
    w.execute();
}

// "&Adauga luna", choosing the month in the new-month dialog.
inline void addMonthThrough(QWidget* period, const QString& mm) {
    whenShown("TAdaugaF", [mm](QWidget* dialog) {
        child<QComboBox>(dialog, "ComboBox1")->setCurrentText(mm);
        child<QPushButton>(dialog, "BitBtn1")->click();
        closeIfOpen(dialog);
    });
    child<QPushButton>(period, "BitBtn1")->click();
}

} // namespace fx::test::steps
