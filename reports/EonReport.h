#pragma once
// The gas supplier's own file (E.ON Gaz, Targu Mures): in a folder "EON_GAZ_RAPORT" of the folder the
// clerk chose, three .xlsx workbooks in the supplier's layout, one row per application: the heating
// aid for gas, the gas supplement and the electricity supplement paid through that supplier.
//
//   QList<PostalCode> codes = eon::postalCodes(ctx);     // the dialog's grid, codes typed once
//   ... the clerk picks the supplier's name and types the missing codes ...
//   eon::storePostalCodes(ctx.files, codes);
//   DocumentOutcome o = makeEonReport(ctx, supplier, codes, chosenFolder, replace, progress);

#include "reports/DocumentOutcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace fx {

class AppContext;
class Progress;
class SettingsFiles;

struct PostalCode {
    QString locality; // LOCALIT as stored
    QString code;     // CODP, at most 10 characters
};

namespace eon {
inline const QString kTitle = QStringLiteral("Raport E-ON");
inline const QString kDoneTitle = QStringLiteral("Raport E-On Gaz");
inline const QString kFolderName = QStringLiteral("EON_GAZ_RAPORT");
inline const QString kChooseCaption = QStringLiteral("Alegeti directorul unde punem Raportul E-On");
inline const QString kNoSupplier = QStringLiteral("Nu ati ales nimic!");
inline const QString kNoPostalCode = QStringLiteral("Nu ati scris Codul postal!");
inline constexpr int kCodeLength = 10;
// How the grid and the messages show the applications without a locality; their code is kept in
// the settings under this name, as a settings file holds no key without a name.
inline const QString kNoLocality = QStringLiteral("(fara localitate)");

// The working month's distinct non-blank gas suppliers of applications "APROBAT" or "MODIFICAT"
// with heating aid or a gas supplement, ascending.
QStringList supplierNames(AppContext& ctx);
// One row per distinct locality of the working month, in the order of the Romanian alphabet, with
// the code stored for it (data-set settings, section CODURIP, key = the locality; kNoLocality for a
// blank one).
QList<PostalCode> postalCodes(AppContext& ctx);
// The locality as the grid and the messages show it: kNoLocality for a blank one.
QString shownLocality(const QString& locality);
// The index of the first row whose code is blank after trimming; -1 when every row has one.
int firstMissingCode(const QList<PostalCode>& codes);
void storePostalCodes(SettingsFiles& files, const QList<PostalCode>& codes);

// "POPESCU ION VASILE" -> POPESCU, ION VASILE; a name without a blank goes whole into the first.
std::pair<QString, QString> splitName(const QString& name);

// The three files, each made afresh from the template.
struct File {
    QString name;         // "Ajutoare_Gaz.xlsx" ...
    QString progressText; // "Creez Raport ajutoare Gaz..." ...
};
const QList<File>& files();
} // namespace eon

// Refusals: the settings check, the folder there and not to be replaced (existed), the folder not
// replaceable. A failure half-way removes the report folder and throws (fx::sql::Error,
// fx::xls::XlsError).
DocumentOutcome makeEonReport(AppContext& ctx, const QString& supplier, const QList<PostalCode>& codes,
                              const QString& chosenFolder, bool replace, Progress& progress);

} // namespace fx
