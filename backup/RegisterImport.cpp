/*
 * Brings the households of another register's save into the working month. The save is unpacked to
 * a scratch folder and its tables are attached to the program's database, where one query joins
 * cases to members, giving a row per member sorted so that a case's rows stand together. Those
 * rows are turned in memory into applications and members, checked against the column widths, and
 * then numbered. Under one transaction they replace the month's rows carrying the same register's
 * mark. The refusals reported through the outcome all happen before that transaction opens; later
 * failures leave by exception.
 */
#include "backup/RegisterImport.h"

#include "backup/SaveArchive.h"
#include "base/Progress.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "register/RollOver.h"
#include "store/ApplicationRecord.h"
#include "store/Counters.h"
#include "store/ProgramFolders.h"
#include "store/dbf/DbfTable.h"
#include "store/dbf/Transaction.h"
#include "store/sql/Database.h"

#include <QFileInfo>

#include <cmath>

namespace fx {

namespace {

using dbf::DbfTable;

// The file of that name in the folder, in any letter case; empty when there is none.
QString findTable(const QString& folder, const QString& name) {
    const QString path = DbfTable::resolvePath(folder + QLatin1Char('/') + name);
    return DbfTable::exists(path) ? path : QString();
}

// The source tables attached under names of their own for the run of the import.
class Attached {
public:
    // The names attached here stay in the shared database until this object goes, so it must not
    // outlive db, and the files behind the names must still exist when it is destroyed.
    explicit Attached(sql::Database& db) : db_(db) {}
    ~Attached() {
        for (const QString& n : names_)
            db_.detach(n);
    }
    // Attaches the table as name; the SQL text of each wanted field: "alias.FIELD" when the table
    // has it, NULL when it lacks it.
    QHash<QString, QString> attach(const QString& name, const QString& alias, const QString& path,
                                   const QStringList& wanted) {
        QHash<QString, QString> columns;
        {
            // The table is opened just to learn which fields it has, and the inner block ends its
            // life before the database attaches the same file.
            const DbfTable t = DbfTable::open(path);
            for (const QString& w : wanted)
                columns.insert(w,
                               t.fieldIndex(w) >= 0 ? alias + QLatin1Char('.') + w : QStringLiteral("NULL"));
        }
        db_.attach(name, path);
        // Noted after the attach has succeeded, so a table whose attach threw is not detached by
        // the destructor.
        names_ << name;
        return columns;
    }

private:
    sql::Database& db_;
    QStringList names_;
};

// Owns the unpacked save: the folder goes on every way out of the import, exceptions included. An
// empty path means that no folder was made, and nothing is deleted then.
struct ScratchFolder {
    QString path;
    ~ScratchFolder() {
        if (!path.isEmpty()) platform::deleteTree(path);
    }
};

// A field the source lacks arrives as NULL and a stored one may be padded with blanks; both come
// out of here as plain text, empty in the first case.
QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}
bool ticked(const QVariant& v) {
    return text(v).compare(QLatin1String("X"), Qt::CaseInsensitive) == 0;
}
// Goes through the trimmed text, so a number kept in a character column is read too; text that is
// no number gives 0.
double number(const QVariant& v) {
    return v.isNull() ? 0.0 : text(v).toDouble();
}
// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3, while a null or
// unreadable value gives 0.
qint64 whole(const QVariant& v) {
    return std::llround(number(v));
}

// Refuses (fx::dbf::Error BadValue, naming the column) a row with a value its column cannot hold,
// before anything is written or numbered.
void requireFits(const DbfTable& t, const QList<QVariantList>& rows) {
    // The encoded bytes are thrown away; encode is called for its refusal alone. One buffer of a
    // record's length serves all the rows. The position in a row is taken as the field's index, so
    // the rows must be in the table's field order, as fittedRow makes them.
    QByteArray record(t.recordLength(), ' ');
    for (const QVariantList& row : rows)
        for (int i = 0; i < row.size(); ++i)
            t.encode(record.data(), i, row[i]);
}

// Every text of a row cut to the width of its column.
QVariantList fittedRow(const DbfTable& t, const QVariantMap& byName) {
    // Walks the table's own fields, so the row follows their order whatever the map holds: a field
    // without an entry gets an invalid QVariant, and an entry without a field is dropped.
    QVariantList row;
    row.reserve(t.fields().size());
    for (const dbf::FieldDef& f : t.fields()) {
        QVariant v = byName.value(f.name);
        // With a width of 5, "Ionescu" becomes "Iones". Numbers and dates are not shortened, since
        // that would change their value; requireFits judges them later.
        if (f.type == 'C' && v.typeId() == QMetaType::QString) v = v.toString().left(f.width);
        row << v;
    }
    return row;
}

} // namespace

const ImportTexts& importTexts(ImportSource source) {
    // Both sets are built once, on the first call, and live as long as the program, so callers may
    // keep the returned reference.
    static const ImportTexts vmg{
        QStringLiteral("Alegeti o Salvare L416"), QStringLiteral("Salvare L416 (*.416)"),
        QStringLiteral("Preluare L416"),          QStringLiteral("\rBaza de date L416 incompleta!"),
        QStringLiteral("Import din Legea 416"),   QStringLiteral("Import date din L416.")};
    static const ImportTexts asf{
        QStringLiteral("Alegeti o Salvare ASF"), QStringLiteral("Salvare ASF (*.as2)"),
        QStringLiteral("Preluare ASF"),          QStringLiteral("\rBaza de date ASF incompleta!"),
        QStringLiteral("Import din ASF"),        QStringLiteral("Import date din ASF.")};
    return source == ImportSource::Vmg ? vmg : asf;
}

// The source matters for Incomplete alone, whose text names the register. What the reader found in
// a damaged save stays in problem and is not part of this text.
QString ImportResult::message(ImportSource source) const {
    switch (outcome) {
    case Outcome::Imported:
        return {};
    case Outcome::NoMonth:
        return kNoMonthText;
    case Outcome::NoScratch:
        return QStringLiteral("\rNu pot scrie pe harddisk!");
    case Outcome::Damaged:
        return kDamagedSaveText;
    case Outcome::Incomplete:
        return importTexts(source).incomplete;
    case Outcome::NoCase:
        return kNoCaseText;
    }
    return {};
}

QString importedAddress(const QString& street, const QString& number, const QString& block,
                        const QString& entrance, const QString& floor, const QString& apartment) {
    // Each prefix carries its own leading blank, except the street's. With just number 5 and
    // apartment 12 the text is " nr.5 ap.12" before cleanText and the capitals.
    QString a;
    const std::pair<const char*, const QString*> parts[] = {{"str.", &street}, {" nr.", &number},
                                                            {" bl.", &block},  {" sc.", &entrance},
                                                            {" et.", &floor},  {" ap.", &apartment}};
    for (const auto& [prefix, value] : parts)
        if (!value->trimmed().isEmpty()) a += QLatin1String(prefix) + value->trimmed();
    return cleanText(a).toUpper();
}

// Code 0, which an empty relationship becomes on its way here, falls under the default and gives
// "adult".
QString roleOfRelationship(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("beneficiar");
    case 2:
    case 3:
        return QStringLiteral("partener");
    case 4:
        return QStringLiteral("copil");
    default:
        return QStringLiteral("adult");
    }
}

ImportResult importRegister(const AppContext& ctx, ImportSource source, const QString& savePath,
                            Progress& progress) {
    ImportResult r;
    const bool vmg = source == ImportSource::Vmg;
    const ImportTexts& words = importTexts(source);
    // Looked at first, so that without a working month no folder is made and no save is unpacked.
    const int month = ctx.workingMonthCode();
    if (month == 0) {
        r.outcome = ImportResult::Outcome::NoMonth;
        return r;
    }
    const ProgressScope shown(progress, QStringLiteral("Desfac baza de date..."), 0);
    ScratchFolder scratch{
        scratchFolder(ctx.folders.scratchRoot, vmg ? QStringLiteral("VMG") : QStringLiteral("ASF"))};
    if (scratch.path.isEmpty()) {
        r.outcome = ImportResult::Outcome::NoScratch;
        return r;
    }
    const SaveReadOutcome unpacked = unpackSave(savePath, scratch.path, progress, UnpackInto::Scratch);
    if (unpacked.failed) {
        r.outcome = ImportResult::Outcome::Damaged;
        r.problem = unpacked.problem;
        return r;
    }
    const QString cereriSrc = findTable(scratch.path, QStringLiteral("Cereri.dbf"));
    const QString oameniSrc = findTable(scratch.path, QStringLiteral("Oameni.dbf"));
    // the ASF cases' members hang on their inquiries: without them nothing can be matched
    const QString anchete = vmg ? QString() : findTable(scratch.path, QStringLiteral("Anchete.dbf"));
    if (cereriSrc.isEmpty() || oameniSrc.isEmpty() || (!vmg && anchete.isEmpty())) {
        r.outcome = ImportResult::Outcome::Incomplete;
        return r;
    }

    // the source rows
    sql::Database& db = *ctx.db;
    // Declared after scratch and before the transaction on purpose: destruction runs backwards, so
    // the transaction ends first, then the tables are detached, and the folder holding their files
    // is deleted last.
    Attached attached(db);
    // the fields of a case the copy takes (the filters STARE and CALDURA besides)
    const QStringList caseFields =
        QStringLiteral("IDCERERE CERENR CEREDATA NUME CNP LOCALIT STR STRADA STRNR BLOC "
                       "SCARA ETAJ APART APT NRMEMBRI VENITP VENITV VENITA ASF L416 "
                       "ASIG NRCAMERE STCIV SITSCOL")
            .split(QLatin1Char(' '));
    const QHash<QString, QString> c =
        attached.attach(QStringLiteral("ImportCereri"), QStringLiteral("c"), cereriSrc,
                        caseFields + QStringList{QStringLiteral("STARE"), QStringLiteral("CALDURA")});
    const QHash<QString, QString> o =
        attached.attach(QStringLiteral("ImportOameni"), QStringLiteral("o"), oameniSrc,
                        QStringLiteral("IDCERERE IDANCHET NUME CNPDATA CUANTUMV CUANTUMP CUANTUMA RUDACOD")
                            .split(QLatin1Char(' ')));
    QHash<QString, QString> a;
    if (!vmg)
        a = attached.attach(
            QStringLiteral("ImportAnchete"), QStringLiteral("a"), anchete,
            {QStringLiteral("IDANCHET"), QStringLiteral("IDCERERE"), QStringLiteral("LADATA")});

    // Each amount is defaulted on its own, because one NULL would make the whole sum NULL: 100,
    // NULL and 50 give 150. For ASF, CUANTUMP is left out of the sum.
    const QString income = vmg ? QStringLiteral("COALESCE(%1, 0) + COALESCE(%2, 0) + COALESCE(%3, 0)")
                                     .arg(o[QStringLiteral("CUANTUMV")], o[QStringLiteral("CUANTUMP")],
                                          o[QStringLiteral("CUANTUMA")])
                               : QStringLiteral("COALESCE(%1, 0) + COALESCE(%2, 0)")
                                     .arg(o[QStringLiteral("CUANTUMV")], o[QStringLiteral("CUANTUMA")]);
    // Cast to a number so that the sort by MRUDA is numeric: as text, "10" would come before "2".
    const QString relation =
        QStringLiteral("CAST(TRIM(COALESCE(%1, '')) AS INTEGER)").arg(o[QStringLiteral("RUDACOD")]);
    // Every expression gets an alias, even a bare NULL standing for an absent field, so each name
    // looked up by col below is present in the result.
    QStringList select;
    for (const QString& f : caseFields)
        select << c[f] + QStringLiteral(" AS ") + f;
    select << o[QStringLiteral("NUME")] + QStringLiteral(" AS MNUME")
           << o[QStringLiteral("CNPDATA")] + QStringLiteral(" AS MCNP")
           << income + QStringLiteral(" AS MVENIT") << relation + QStringLiteral(" AS MRUDA");
    // Both forms are inner joins, so a case without members yields no row and is not imported. For
    // ASF, inquiries 8 and 9 of the latest date and 7 of an earlier one leave 9, and its members
    // alone are taken. A case whose inquiries all lack a date drops out, as NULL equals nothing in
    // the join.
    QString from;
    if (vmg) {
        from = QStringLiteral("ImportOameni o JOIN ImportCereri c ON %1 = %2")
                   .arg(o[QStringLiteral("IDCERERE")], c[QStringLiteral("IDCERERE")]);
    } else {
        // each case's latest inquiry: the latest date, and on it the highest inquiry number
        from = QStringLiteral(
                   "(SELECT p.IDCERERE AS IDC, MAX(p.IDANCHET) AS IDA FROM (SELECT %1 AS IDCERERE, %2 AS "
                   "IDANCHET, %3 AS LADATA FROM ImportAnchete a) p JOIN (SELECT %1 AS IDCERERE, MAX(%3) AS "
                   "LATEST FROM ImportAnchete a GROUP BY %1) l ON p.IDCERERE = l.IDCERERE AND p.LADATA = "
                   "l.LATEST GROUP BY p.IDCERERE) i JOIN ImportOameni o ON %4 = i.IDA JOIN ImportCereri c ON "
                   "%5 = i.IDC")
                   .arg(a[QStringLiteral("IDCERERE")], a[QStringLiteral("IDANCHET")],
                        a[QStringLiteral("LADATA")], o[QStringLiteral("IDANCHET")],
                        c[QStringLiteral("IDCERERE")]);
    }
    // the case is part of the order, so that two cases with the same number and date never mix
    const QString query =
        QStringLiteral("SELECT %1 FROM %2 WHERE TRIM(%3) = ? AND TRIM(%4) = 'G' ORDER BY %5, %6, %7, MRUDA")
            .arg(select.join(QStringLiteral(", ")), from, c[QStringLiteral("STARE")],
                 c[QStringLiteral("CALDURA")], c[QStringLiteral("CERENR")], c[QStringLiteral("CEREDATA")],
                 c[QStringLiteral("IDCERERE")]);
    const sql::Result rows = db.query(query, {vmg ? QStringLiteral("APROBATA") : QStringLiteral("ACTIVA")});
    // Leaving here, before the transaction, means that a save with nothing to import does not
    // remove the month's earlier import.
    if (rows.rows.isEmpty()) {
        r.outcome = ImportResult::Outcome::NoCase;
        return r;
    }
    const auto col = [&](const char* name) { return int(rows.columns.indexOf(QString::fromLatin1(name))); };
    const int idcerere = col("IDCERERE"), cerenr = col("CERENR"), ceredata = col("CEREDATA"),
              nume = col("NUME"), cnp = col("CNP"), localit = col("LOCALIT"), str = col("STR"),
              strada = col("STRADA"), strnr = col("STRNR"), bloc = col("BLOC"), scara = col("SCARA"),
              etaj = col("ETAJ"), apart = col("APART"), apt = col("APT"), nrmembri = col("NRMEMBRI"),
              venitp = col("VENITP"), venitv = col("VENITV"), venita = col("VENITA"), asf = col("ASF"),
              l416 = col("L416"), asig = col("ASIG"), nrcamere = col("NRCAMERE"), stciv = col("STCIV"),
              sitscol = col("SITSCOL"), mnume = col("MNUME"), mcnp = col("MCNP"), mvenit = col("MVENIT"),
              mruda = col("MRUDA");

    // One step per ten rows, matching the loop: 57 rows announce 5 steps, taken at rows 10 to 50.
    progress.begin(kImportingText, int(rows.rows.size() / 10));
    const QString cereriPath = ctx.tablePath(QStringLiteral("Cereri"));
    const QString oameniPath = ctx.tablePath(QStringLiteral("Oameni"));
    // Everything from here on under the tables' write locks: the earlier imports found and
    // replaced, and the new rows numbered, with nobody else's change between.
    dbf::Transaction tx(ctx.folders.data, words.action);
    DbfTable& cereri = tx.table(cereriPath);
    DbfTable& oameni = tx.table(oameniPath);

    // earlier imports of this register in the working month, with their members
    const QString mark = vmg ? QStringLiteral("L416") : QStringLiteral("ASF");
    // A column name cannot be bound as a parameter, so it is put into the text; it is one of two
    // fixed words.
    const QString marked =
        QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT = ? AND TRIM(%1) = 'X'").arg(mark);
    // Members carry no mark of their own and are found through their application's NRCRT, so this
    // must run while the old applications still stand.
    const QList<qint64> oldMembers =
        db.numbers(QStringLiteral("SELECT rowid FROM Oameni WHERE NRCRT IN (%1)").arg(marked), {month});
    const QList<qint64> oldApplications = db.numbers(
        QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT = ? AND TRIM(%1) = 'X'").arg(mark), {month});

    // the new rows, numbered only once every value is known to fit: a refused row takes no number
    const int appNumber = cereri.requireField(u"NRCRT");
    const int memberNumber = oameni.requireField(u"NROM"), memberOf = oameni.requireField(u"NRCRT");
    QList<QVariantList> applications, members;
    QList<qsizetype> caseOf; // the application of each member, by its place in applications
    for (qsizetype i = 0; i < rows.rows.size(); ++i) {
        const QVariantList& s = rows.rows[i];
        // A change of IDCERERE from the row before starts a new application, which holds only
        // because the query sorts by case. Rows of cases 4, 4, 7 make two applications, and caseOf
        // becomes 0, 0, 1.
        if (i == 0 || s[idcerere] != rows.rows[i - 1][idcerere]) {
            Application app;
            app.lunadec = month + 1;
            app.lunacrt = month;
            app.subsemn = app.titg = text(s[nume]);
            app.cnp = app.cnpg = text(s[cnp]);
            app.localit = text(s[localit]);
            app.adresa = importedAddress(vmg ? text(s[str]) : text(s[strada]), text(s[strnr]), text(s[bloc]),
                                         text(s[scara]), text(s[etaj]), vmg ? text(s[apart]) : text(s[apt]));
            // For ASF the member count and income start at 0 and are filled from the member rows
            // once these are in the table.
            app.nrMembri = vmg ? int(whole(s[nrmembri])) : 0;
            app.tvenit = vmg ? number(s[venitp]) + number(s[venitv]) + number(s[venita]) : 0;
            // The register's own mark is set whatever the source says, since the next import finds
            // its rows by it. The other mark follows the source, so an application bearing both is
            // replaced by an import of either register.
            app.l416 = vmg || ticked(s[l416]);
            app.asf = !vmg || ticked(s[asf]);
            app.stciv = text(s[stciv]);
            app.sitscol = text(s[sitscol]);
            app.nrcam = vmg ? 0 : int(whole(s[nrcamere]));
            app.asig = !vmg && ticked(s[asig]);
            app.nrLuni = 5;
            app.nrDisp = QStringLiteral("0");
            app.nrCere = whole(s[cerenr]);
            // The first ten characters are the date part: "2024-03-15T00:00:00" is read as
            // 2024-03-15. An empty or malformed text gives an invalid date.
            app.dataCere = QDate::fromString(text(s[ceredata]).left(10), Qt::ISODate);
            app.statut = QStringLiteral("APROBAT");
            app.cuajut = true;
            applications << fittedRow(cereri, app.toValues());
        }
        // NROM and NRCRT are missing from the map, so their places in the row stay empty until the
        // numbers have been taken.
        const QVariantMap member{{QStringLiteral("TITULAR"), text(s[mnume])},
                                 {QStringLiteral("CNP"), text(s[mcnp])},
                                 {QStringLiteral("VENIT"), number(s[mvenit])},
                                 {QStringLiteral("CALITATE"), roleOfRelationship(int(whole(s[mruda])))}};
        members << fittedRow(oameni, member);
        caseOf << applications.size() - 1;
        if ((i + 1) % 10 == 0) progress.step();
    }
    // Both tables are checked before either counter moves; a bad member must not cost the
    // applications their numbers.
    requireFits(cereri, applications);
    requireFits(oameni, members);
    Counters counters = ctx.counters();
    // Each call reserves a run as long as its list and gives its first number. If that is 120 for
    // three applications, they get 120 to 122, and a member whose caseOf is 1 gets NRCRT 121.
    const qint64 firstNrcrt = counters.take(QStringLiteral("NRCRT"), applications.size());
    const qint64 firstNrom = counters.take(QStringLiteral("NROM"), members.size());
    for (qsizetype k = 0; k < applications.size(); ++k)
        applications[k][appNumber] = firstNrcrt + k;
    for (qsizetype i = 0; i < members.size(); ++i) {
        members[i][memberNumber] = firstNrom + i;
        members[i][memberOf] = firstNrcrt + caseOf[i];
    }

    // The row lists were gathered before the append. The new rows bear the same month and mark, so
    // a search made after it would pick them for deletion too.
    tx.deleteRecords(oameni, oldMembers);
    tx.deleteRecords(cereri, oldApplications);
    r.removed = oldApplications.size();
    cereri.appendRows(applications);
    oameni.appendRows(members);
    r.applications = applications.size();
    r.members = members.size();

    // The old marked rows are gone by now, so the month and mark select just the new applications.
    // Two members with 300 and 150 give NR_MEMBRI 2 and TVENIT 450. It stands before the commit to
    // belong to the same change.
    if (!vmg) // the ASF applications of the month counted again from their members
        db.exec(
            QStringLiteral("UPDATE Cereri SET NR_MEMBRI = (SELECT COUNT(*) FROM Oameni m WHERE m.NRCRT = "
                           "Cereri.NRCRT), TVENIT = (SELECT COALESCE(SUM(m.VENIT), 0) FROM Oameni m WHERE "
                           "m.NRCRT = Cereri.NRCRT) WHERE LUNACRT = ? AND TRIM(ASF) = 'X'"),
            {month});
    tx.commit();
    // Logged after the commit, so that an import which threw leaves no entry claiming it was done.
    // The outcome needs no setting, as Imported is its initial value.
    ctx.writeAction(words.action);
    return r;
}

} // namespace fx
