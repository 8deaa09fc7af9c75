/*
 * Makes an application's paper by filling a template's bracketed keys. makeApplicationDocument
 * keeps a paper that already exists; otherwise it reads the application and its members, has
 * paperPairs turn them into pairs of key and text, and gives these to TRTFReplace, which writes
 * the target. paperTemplateName, paperFileName and paperPath tie each kind of paper to its
 * template and to its file in the data folder. Refusals come back as outcomes with a text, and
 * EndDocument has to be the last step of the writing.
 */
#include "reports/ApplicationDocuments.h"

#include "context/AppContext.h"
#include "reports/DocumentTexts.h"
#include "reports/ReportRows.h"
#include "reports/rtf/TRTFReplace.h"
#include "store/DataFolders.h"
#include "store/sql/Database.h"

#include <QFile>
#include <QFileInfo>

namespace fx {

namespace {

const QString kTitle = QStringLiteral("Cerere/Ancheta");
const QString kMarker = QStringLiteral("terminoiu");
constexpr int kPlaces = 16; // numbered places of children and of other adults a template may hold

// paperPairs reads these columns by name, so their order is free, but a column it asks for must be
// listed here.
const QString kColumns =
    QStringLiteral("NRCRT, NR_CERE, DATACERE, SUBSEMN, CNP, ADRESA, LOCALIT, TVENIT, VENITM, CUAJUT, SUMAL, "
                   "SUMAG, SUMAE, SUMAT, FURNT, FURNG, FURNE, CODCLT, CODCLG, CODCLE, PODG, PODE, NR_MEMBRI, "
                   "COPII14, COPII18");

bool isRole(const PaperMember& m, const char* role) {
    // Blanks around the role and its case are ignored, so " Copil " counts as copil.
    return m.role.trimmed().compare(QLatin1String(role), Qt::CaseInsensitive) == 0;
}

QString mark(double amount) {
    return amount > 0 ? QStringLiteral("X") : QStringLiteral(" ");
}

} // namespace

QString paperTemplateName(ApplicationPaper paper) {
    switch (paper) {
    case ApplicationPaper::Form:
        return QStringLiteral("ModCerere.rtf");
    case ApplicationPaper::ShortForm:
        return QStringLiteral("ModCerereS.rtf");
    case ApplicationPaper::Inquiry:
        return QStringLiteral("ModelAncheta2.rtf");
    }
    return {};
}

QString paperFileName(ApplicationPaper paper, qint64 nrcrt) {
    // Indexed by the enum's value, so the prefixes must stay in the order of the enumerators;
    // index 1 with application 125 gives CS125.rtf.
    static const char* const prefixes[] = {"C", "CS", "A"};
    return QLatin1String(prefixes[int(paper)]) + QString::number(nrcrt) + QStringLiteral(".rtf");
}

QString paperPath(const AppContext& ctx, ApplicationPaper paper, qint64 nrcrt) {
    const QString name = paperFileName(paper, nrcrt);
    // A paper whose name differs only in case is taken as this one: c125.RTF is found for
    // C125.rtf, and no second paper is made beside it.
    const QString found = findFileNoCase(ctx.folders.data, name);
    return found.isEmpty() ? ctx.folders.data + QLatin1Char('/') + name : found;
}

QList<QPair<QString, QString>> paperPairs(const sql::Row& a, const QList<PaperMember>& members,
                                          const SettingsRecord& settings, const QDate& today,
                                          QStringList* warnings) {
    const docs::SplitName applicant = docs::splitName(a.value(u"SUBSEMN").toString().trimmed());
    // Each supplement sets its own mark and [SU] the common one, which needs only a sum above 0:
    // amounts of 0, 120, 0 and 0 mark [SU] and [SG].
    const double sumal = a.value(u"SUMAL").toDouble();
    const double sumag = a.value(u"SUMAG").toDouble();
    const double sumae = a.value(u"SUMAE").toDouble();
    const double sumat = a.value(u"SUMAT").toDouble();
    // [NR_MEMBRI] gets the members who are not children: 5 members with 1 in COPII14 and 2 in
    // COPII18 give 2 there and 3 in [NR_COPII]. These counts come from the application, while the
    // numbered places below follow the member rows.
    const qint64 people = a.value(u"NR_MEMBRI").toLongLong();
    const qint64 children = a.value(u"COPII14").toLongLong() + a.value(u"COPII18").toLongLong();
    auto text = [&](const char16_t* column) { return a.value(QStringView(column)).toString().trimmed(); };
    // The blank stands in front even when the column is empty.
    auto spaced = [&](const char16_t* column) { return QStringLiteral(" ") + text(column); };

    QList<QPair<QString, QString>> p{
        {QStringLiteral("[UAT]"), settings.localit},
        {QStringLiteral("[NR_CERE]"), docs::wholeNumber(a.value(u"NR_CERE"))},
        {QStringLiteral("[DATAAZI]"), docs::dateText(today)},
        {QStringLiteral("[DATACERE]"), docs::dateText(a.value(u"DATACERE"))},
        {QStringLiteral("[NUME]"), applicant.family},
        {QStringLiteral("[PRENUME]"), applicant.given},
        {QStringLiteral("[CNP]"), text(u"CNP")},
        {QStringLiteral("[ADRESA]"), text(u"ADRESA")},
        {QStringLiteral("[LOCALITATEA]"), text(u"LOCALIT")},
        {QStringLiteral("[JUDET]"), settings.judetName()},
        {QStringLiteral("[TVENIT]"), docs::twoDecimals(a.value(u"TVENIT"))},
        {QStringLiteral("[VENITM]"), docs::twoDecimals(a.value(u"VENITM"))},
        {QStringLiteral("[AI]"), text(u"CUAJUT")},
        {QStringLiteral("[SU]"), mark(sumal + sumag + sumae + sumat)},
        {QStringLiteral("[SL]"), mark(sumal)},
        {QStringLiteral("[SG]"), mark(sumag)},
        {QStringLiteral("[SE]"), mark(sumae)},
        {QStringLiteral("[ST]"), mark(sumat)},
        {QStringLiteral("[FURNT]"), spaced(u"FURNT")},
        {QStringLiteral("[FURNG]"), spaced(u"FURNG")},
        {QStringLiteral("[FURNE]"), spaced(u"FURNE")},
        {QStringLiteral("[CODCLT]"), spaced(u"CODCLT")},
        {QStringLiteral("[CODCLG]"), spaced(u"CODCLG")},
        {QStringLiteral("[CODCLE]"), spaced(u"CODCLE")},
        {QStringLiteral("[PODG]"), spaced(u"PODG")},
        {QStringLiteral("[PODE]"), spaced(u"PODE")},
        {QStringLiteral("[NR_MEMBRI]"), QString::number(people - children)},
        {QStringLiteral("[NR_COPII]"), QString::number(children)},
    };

    const QString dash = QStringLiteral("-");
    // Numbered from 1 in the order of the members given; after the loop child holds their count,
    // which the filling loop and the warning use.
    int child = 0;
    for (const PaperMember& m : members) {
        if (!isRole(m, "copil")) continue;
        const QString n = QString::number(++child);
        const docs::SplitName name = docs::splitName(m.name.trimmed());
        p.append({QStringLiteral("[NUMEC") + n + QLatin1Char(']'), name.family});
        p.append({QStringLiteral("[PRENUMEC") + n + QLatin1Char(']'), name.given});
        p.append({QStringLiteral("[CNPC") + n + QLatin1Char(']'), m.cnp.trimmed()});
    }
    // Unused places get a dash, so that their keys do not stay in the paper: with 2 children,
    // places 3 to 16. Children beyond 16 still get pairs above, and then this loop does not run.
    for (int i = child + 1; i <= kPlaces; ++i) {
        const QString n = QString::number(i);
        p.append({QStringLiteral("[NUMEC") + n + QLatin1Char(']'), dash});
        p.append({QStringLiteral("[PRENUMEC") + n + QLatin1Char(']'), dash});
        p.append({QStringLiteral("[CNPC") + n + QLatin1Char(']'), dash});
    }

    // Only the first partner in the list is used; a later one is passed over. The pointer stays
    // valid because members is not changed here.
    const PaperMember* partner = nullptr;
    for (const PaperMember& m : members)
        if (isRole(m, "partener")) {
            partner = &m;
            break;
        }
    if (partner) {
        const docs::SplitName name = docs::splitName(partner->name.trimmed());
        p.append({QStringLiteral("[NUMEP]"), name.family});
        p.append({QStringLiteral("[PRENUMEP]"), name.given});
        p.append({QStringLiteral("[CNPP]"), partner->cnp.trimmed()});
        p.append({QStringLiteral("[VENITP]"), docs::twoDecimals(partner->income)});
    } else {
        for (const char* key : {"[NUMEP]", "[PRENUMEP]", "[CNPP]", "[VENITP]"})
            p.append({QLatin1String(key), dash});
    }

    // As for the children, with the income as a fourth key. Members of a role other than copil,
    // partener and adult get no pair; the applicant's keys come from the application row.
    int adult = 0;
    for (const PaperMember& m : members) {
        if (!isRole(m, "adult")) continue;
        const QString n = QString::number(++adult);
        const docs::SplitName name = docs::splitName(m.name.trimmed());
        p.append({QStringLiteral("[NUMEA") + n + QLatin1Char(']'), name.family});
        p.append({QStringLiteral("[PRENUMEA") + n + QLatin1Char(']'), name.given});
        p.append({QStringLiteral("[CNPA") + n + QLatin1Char(']'), m.cnp.trimmed()});
        p.append({QStringLiteral("[VENITA") + n + QLatin1Char(']'), docs::twoDecimals(m.income)});
    }
    for (int i = adult + 1; i <= kPlaces; ++i) {
        const QString n = QString::number(i);
        for (const char* key : {"[NUMEA", "[PRENUMEA", "[CNPA", "[VENITA"})
            p.append({QLatin1String(key) + n + QLatin1Char(']'), dash});
    }

    if (warnings) {
        // Warns from the fifth on, although the pairs go further; a caller that wants no warnings
        // passes null.
        if (child > 4)
            *warnings << QStringLiteral("ATENTIE!!\rSunt mai mult de patru copii!\rVerificati copiii!");
        if (adult > 4)
            *warnings << QStringLiteral("ATENTIE!!\rSunt mai mult de patru Alte pers.indreptatite!\r"
                                        "Verificati Alte persoane indreptatite!");
    }
    return p;
}

DocumentOutcome makeApplicationDocument(AppContext& ctx, ApplicationPaper paper, qint64 nrcrt) {
    const QString target = paperPath(ctx, paper, nrcrt);
    // a link standing under a paper's name is no paper of the clerk's: it is never followed (it may
    // lead anywhere outside the data folder), and a new paper takes its place
    const QFileInfo existing(target);
    // An existing paper is returned as it stands, before the database or the template is read, so
    // later changes to the application do not reach it.
    if (!existing.isSymLink() && existing.exists()) {
        DocumentOutcome o;
        o.path = target;
        o.existed = true;
        o.records = 1;
        return o;
    }
    const sql::Result rows = ctx.db->query(QStringLiteral("SELECT ") + kColumns +
                                               QStringLiteral(" FROM Cereri WHERE NRCRT = ? LIMIT 1"),
                                           {nrcrt});
    if (rows.rows.isEmpty())
        return DocumentOutcome::refused(kTitle, QStringLiteral("\rNu exista cererea cu numarul curent ") +
                                                    QString::number(nrcrt) + QStringLiteral(" !"));
    QList<PaperMember> members;
    // This order decides which child or adult gets which number in paperPairs; NROM settles equal
    // names.
    ctx.db->forEach(QStringLiteral("SELECT TITULAR, CNP, VENIT, CALITATE FROM Oameni WHERE NRCRT = ? "
                                   "ORDER BY TITULAR, NROM"),
                    {nrcrt}, [&](const sql::Row& r) {
                        // Taken by position, so the SELECT list and the fields of PaperMember have
                        // to stay in step.
                        members.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toDouble(),
                                        r.value(3).toString()});
                        return true;
                    });

    const QString templatePath = dataFolderTemplate(ctx, paperTemplateName(paper));
    if (!QFile::exists(templatePath))
        return DocumentOutcome::refused(kTitle, QStringLiteral("\rNu exista modelul ") + templatePath +
                                                    QLatin1Char('!'));

    rtf::TRTFReplace rtf;
    rtf.setRTFSursa(templatePath);
    rtf.setRTFDest(target);
    const DocumentOutcome cannotWrite =
        DocumentOutcome::refused(kTitle, QStringLiteral("\rNu pot scrie pe harddisk!"));
    // Only a failure to write gets the disk message; another one is reported in the writer's own
    // words.
    if (!rtf.BeginDocument(false))
        return rtf.failure() == rtf::TRTFReplace::Failure::CannotWrite
                   ? cannotWrite
                   : DocumentOutcome::refused(kTitle, rtf.failureMessage());
    DocumentOutcome o;
    o.title = kTitle;
    // The pairs go in before the body is appended. They hold strings of their own, so the
    // temporary Row need not outlive the call. paperPairs also fills o.warnings, which do not stop
    // the document.
    for (const auto& [key, value] : paperPairs(sql::Row(rows.columns, rows.rows.first()), members,
                                               ctx.settings, ctx.today(), &o.warnings))
        rtf.AddPair(key, value);
    // a half-made paper left in the data folder would be taken for the clerk's document: EndDocument
    // puts only a whole one in place
    if (!rtf.AppendBodyUntil(kMarker) || !rtf.EndDocument()) return cannotWrite;
    o.path = target;
    o.records = 1;
    return o;
}

} // namespace fx
