#pragma once
// What the main window's report menus and the application list's report buttons do: each runs
// its dialogs, calls the report's operation, turns the outcome into the program's messages and
// shows the workbook or the report folder on the desktop.
//
//   "Dispozitie Unica de Stabilire"      singleDecision(ctx, alegeNrDisp)
//   "Format AJPIS"                       supplierReport(ctx, contor)
//   "Format E-On Gaz Tg.Mures"           eonReport(ctx, selEon, contor)
//   "Raport Trezorerie - ..."            rTrez.execute() after the settings check
//   "Lista persoanelor si varsta"        personsList(ctx)
//   "Situatia membrilor"                 membersSituation(ctx)
//   "Control bazat pe profilul de risc"  controlList(ctx, chooseMonth)
//   "Raport AJPIS - BACAU"               bacauReport(ctx, contor, chooseMonth)
//   "Anexa 23", "Anexa 24"               plusAnexe.execute(23 or 24)

#include <QString>

#include <functional>
#include <optional>

namespace fx {

class AppContext;
class TAlegeNrDisp;
class TContor;
class TSelEON;

namespace reportactions {

// The month chooser: the month ("11", or the name "Noiembrie" for the whole year) and the year;
// nothing when abandoned.
struct ChosenMonth {
    QString month;
    int year = 0;
};
using MonthChooser = std::function<std::optional<ChosenMonth>()>;

// The settings check of the monthly reports: false, after its message, when it fails.
bool settingsAllowReports(AppContext& ctx);

void singleDecision(AppContext& ctx, TAlegeNrDisp& dialog);
void supplierReport(AppContext& ctx, TContor& contor);
void eonReport(AppContext& ctx, TSelEON& dialog, TContor& contor);
void personsList(AppContext& ctx);
void membersSituation(AppContext& ctx);
void controlList(AppContext& ctx, const MonthChooser& chooseMonth);
void bacauReport(AppContext& ctx, TContor& contor, const MonthChooser& chooseMonth);

} // namespace reportactions
} // namespace fx
