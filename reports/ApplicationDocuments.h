#pragma once
// The papers of one application, kept in the data folder by its NRCRT n: the application form in
// full ("C<n>.rtf" from ModCerere.rtf), in short form ("CS<n>.rtf" from ModCerereS.rtf) and the
// social inquiry ("A<n>.rtf" from ModelAncheta2.rtf), pre-filled with the household's data. Once
// made, such a file is the clerk's: a later request finds it and leaves it as it is.
//
//   DocumentOutcome o = makeApplicationDocument(ctx, ApplicationPaper::Inquiry, nrcrt);
//   for (const QString& w : o.warnings) ctx.ask().warning(o.title, w);
//   if (o.ok()) ctx.ask().openInDesktop(o.path); else ctx.ask().error(o.title, o.message);

#include "reports/DocumentOutcome.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace fx {

class AppContext;
struct SettingsRecord;
namespace sql {
class Row;
}

enum class ApplicationPaper { Form, ShortForm, Inquiry };

QString paperTemplateName(ApplicationPaper paper);           // "ModCerere.rtf" ...
QString paperFileName(ApplicationPaper paper, qint64 nrcrt); // "C12.rtf" ...
// The paper's file in the data folder (found without regard to letter case), whether it exists or not.
QString paperPath(const AppContext& ctx, ApplicationPaper paper, qint64 nrcrt);

// A member of the household as the papers list it.
struct PaperMember {
    QString name; // TITULAR
    QString cnp;
    double income = 0; // VENIT
    QString role;      // CALITATE: "beneficiar", "partener", "adult", "copil"
};

// The placeholders of the application (a row with the Cereri columns the papers read) and its
// members (in TITULAR order). More than four children or other adults each add a warning.
QList<QPair<QString, QString>> paperPairs(const sql::Row& application, const QList<PaperMember>& members,
                                          const SettingsRecord& settings, const QDate& today,
                                          QStringList* warnings = nullptr);

// The paper of the application with that NRCRT: the existing file, untouched (existed), or a new one
// made from the template. The warnings about too many children or adults come with a new one.
// Refusals (title "Cerere/Ancheta"): no such application, the template missing, the file not
// writable. Throws fx::sql::Error.
DocumentOutcome makeApplicationDocument(AppContext& ctx, ApplicationPaper paper, qint64 nrcrt);

// The texts of the inquiry buttons "Arata" and "Sterge".
namespace inquiry {
inline const QString kShowTitle = QStringLiteral("Arata Ancheta");
inline const QString kShowMissing =
    QStringLiteral("\rLa aceasta Cerere, nu aveti Ancheta!\rApasati mai intai butonul Adauga!");
inline const QString kDeleteTitle = QStringLiteral("Stergere Ancheta");
inline const QString kDeleteMissing = QStringLiteral("\rLa aceasta Cerere nu aveti Ancheta!");
inline const QString kDeleteQuestion = QStringLiteral("Vreti sa stergeti ancheta?");
inline const QString kDeleteFailed = QStringLiteral("Ancheta este deschisa! N-o pot sterge!");
} // namespace inquiry

} // namespace fx
