#pragma once
// What the main window's "Liste/ Formulare" items for the agencies do: each runs the settings
// check, asks its questions, calls the export with the progress window and turns the outcome
// into the program's messages. After a file is written, the check before sending shows the
// applications an agency would refuse, when there are any.
//
//   ExportDateANPISXML1       "Export Date ANPIS - XML"        exportAnpis(ctx, contor)
//   FormularulF2201ANAFXML1   "Formularul F 2201 ANAF - XML"   exportF2201(ctx, contor)
//   Directiamuncii1           "Raport AJPIS"                   reportAjpis(ctx, perSelect, contor)

namespace fx {

class AppContext;
class TContor;
class TPerSelect;

namespace exports {

void exportAnpis(AppContext& ctx, TContor& contor);
void exportF2201(AppContext& ctx, TContor& contor);
// The package for the county agency: the period dialog, the folder, the package, the folder shown.
void reportAjpis(AppContext& ctx, TPerSelect& period, TContor& contor);

} // namespace exports
} // namespace fx
