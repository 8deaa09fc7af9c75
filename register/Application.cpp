#include "register/Application.h"

#include "base/Cp1250.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "register/Members.h"
#include "store/Counters.h"
#include "store/DataFolders.h"
#include "store/SettingsRecord.h"
#include "store/dbf/DbfTable.h"
#include "store/sql/Database.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace fx {

namespace {

const QString kX = QStringLiteral("X");

QString tick(bool on) {
    return on ? kX : QString();
}
bool ticked(const QVariant& v) {
    return v.toString().trimmed().compare(kX, Qt::CaseInsensitive) == 0;
}
QString text(const QVariant& v) {
    return v.toString().trimmed();
}
// the stored form: Windows-1250 has the cedilla letters for the comma-below ones, so typed text
// is compared with stored text in that form
QString capitals(const QString& s) {
    return cp1250::foldCommaBelow(cleanText(s).toUpper());
}
QString cleaned(const QString& s) {
    return cp1250::foldCommaBelow(cleanText(s));
}

// The columns the two writes set, in the order of the table.
const QStringList& writtenColumns() {
    static const QStringList c{
        QStringLiteral("NRCRT"),    QStringLiteral("LUNADEC"),   QStringLiteral("LUNACRT"),
        QStringLiteral("SUBSEMN"),  QStringLiteral("CNP"),       QStringLiteral("LOCALIT"),
        QStringLiteral("ADRESA"),   QStringLiteral("NR_MEMBRI"), QStringLiteral("TVENIT"),
        QStringLiteral("VENITM"),   QStringLiteral("L416"),      QStringLiteral("ASF"),
        QStringLiteral("CUAJUT"),   QStringLiteral("SUMAL"),     QStringLiteral("TITG"),
        QStringLiteral("CNPG"),     QStringLiteral("FURNG"),     QStringLiteral("CODCLG"),
        QStringLiteral("PODG"),     QStringLiteral("SUMAG"),     QStringLiteral("TITE"),
        QStringLiteral("CNPE"),     QStringLiteral("FURNE"),     QStringLiteral("CODCLE"),
        QStringLiteral("PODE"),     QStringLiteral("SUMAE"),     QStringLiteral("TITT"),
        QStringLiteral("CNPT"),     QStringLiteral("FURNT"),     QStringLiteral("CODCLT"),
        QStringLiteral("SUMAT"),    QStringLiteral("CUANTUM"),   QStringLiteral("NR_LUNI"),
        QStringLiteral("TOTAL"),    QStringLiteral("NR_DISP"),   QStringLiteral("NR_CERE"),
        QStringLiteral("DATACERE"), QStringLiteral("DATADISP"),  QStringLiteral("STATUT"),
        QStringLiteral("CUMODIF"),  QStringLiteral("MOTIVR"),    QStringLiteral("STCIV"),
        QStringLiteral("SITSCOL"),  QStringLiteral("NRCAM"),     QStringLiteral("ASIG"),
        QStringLiteral("COPII14"),  QStringLiteral("COPII18"),   QStringLiteral("SITPROF"),
    };
    return c;
}

// Refuses, before anything is written, a value the table would refuse (a text too wide for its
// column, a number too large), naming the column.
void requireFits(const QString& tablePath, const QVariantMap& values) {
    dbf::DbfTable t = dbf::DbfTable::open(tablePath);
    QByteArray record(t.recordLength(), ' ');
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int i = t.fieldIndex(it.key());
        if (i < 0) continue;
        const QString why =
            dbf::codec::encode(t.field(i), t.dialect(), it.value(), record.data(), t.nullFlagsOffset());
        if (!why.isEmpty())
            throw dbf::Error(dbf::Error::Reason::BadValue, tablePath, it.key() + QStringLiteral(": ") + why);
    }
}

QVariant dateValue(const QDate& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

Application Application::fromRow(const sql::Row& row) {
    QVariantMap m;
    for (int i = 0; i < row.count(); ++i)
        m.insert(row.columns().at(i).toUpper(), row.value(i));
    return fromValues(m);
}

Application Application::fromValues(const QVariantMap& v) {
    auto at = [&](const char* name) { return v.value(QString::fromLatin1(name)); };
    Application a;
    a.nrcrt = at("NRCRT").toLongLong();
    a.lunadec = at("LUNADEC").toInt();
    a.lunacrt = at("LUNACRT").toInt();
    a.subsemn = text(at("SUBSEMN"));
    a.cnp = text(at("CNP"));
    a.localit = text(at("LOCALIT"));
    a.adresa = text(at("ADRESA"));
    a.nrMembri = at("NR_MEMBRI").toInt();
    a.tvenit = at("TVENIT").toDouble();
    a.venitm = at("VENITM").toDouble();
    a.l416 = ticked(at("L416"));
    a.asf = ticked(at("ASF"));
    a.cuajut = ticked(at("CUAJUT"));
    a.sumal = at("SUMAL").toDouble();
    a.titg = text(at("TITG"));
    a.cnpg = text(at("CNPG"));
    a.furng = text(at("FURNG"));
    a.codclg = text(at("CODCLG"));
    a.podg = text(at("PODG"));
    a.sumag = at("SUMAG").toDouble();
    a.tite = text(at("TITE"));
    a.cnpe = text(at("CNPE"));
    a.furne = text(at("FURNE"));
    a.codcle = text(at("CODCLE"));
    a.pode = text(at("PODE"));
    a.sumae = at("SUMAE").toDouble();
    a.titt = text(at("TITT"));
    a.cnpt = text(at("CNPT"));
    a.furnt = text(at("FURNT"));
    a.codclt = text(at("CODCLT"));
    a.sumat = at("SUMAT").toDouble();
    a.cuantum = at("CUANTUM").toDouble();
    a.nrLuni = at("NR_LUNI").toInt();
    a.total = at("TOTAL").toDouble();
    a.nrDisp = text(at("NR_DISP"));
    a.nrCere = at("NR_CERE").toLongLong();
    const QVariant dc = at("DATACERE"), dd = at("DATADISP");
    a.dataCere =
        dc.typeId() == QMetaType::QDate ? dc.toDate() : QDate::fromString(dc.toString(), Qt::ISODate);
    a.dataDisp =
        dd.typeId() == QMetaType::QDate ? dd.toDate() : QDate::fromString(dd.toString(), Qt::ISODate);
    a.statut = text(at("STATUT"));
    a.cumodif = ticked(at("CUMODIF"));
    a.motivr = text(at("MOTIVR"));
    a.stciv = text(at("STCIV"));
    a.sitscol = text(at("SITSCOL"));
    a.nrcam = at("NRCAM").toInt();
    a.asig = ticked(at("ASIG"));
    a.copii14 = at("COPII14").toInt();
    a.copii18 = at("COPII18").toInt();
    a.sitprof = text(at("SITPROF"));
    return a;
}

QVariantMap Application::toValues() const {
    QVariantMap m;
    auto put = [&](const char* name, const QVariant& value) { m.insert(QString::fromLatin1(name), value); };
    put("NRCRT", nrcrt);
    put("LUNADEC", lunadec);
    put("LUNACRT", lunacrt);
    put("SUBSEMN", subsemn);
    put("CNP", cnp);
    put("LOCALIT", localit);
    put("ADRESA", adresa);
    put("NR_MEMBRI", nrMembri);
    put("TVENIT", tvenit);
    put("VENITM", venitm);
    put("L416", tick(l416));
    put("ASF", tick(asf));
    put("CUAJUT", tick(cuajut));
    put("SUMAL", sumal);
    put("TITG", titg);
    put("CNPG", cnpg);
    put("FURNG", furng);
    put("CODCLG", codclg);
    put("PODG", podg);
    put("SUMAG", sumag);
    put("TITE", tite);
    put("CNPE", cnpe);
    put("FURNE", furne);
    put("CODCLE", codcle);
    put("PODE", pode);
    put("SUMAE", sumae);
    put("TITT", titt);
    put("CNPT", cnpt);
    put("FURNT", furnt);
    put("CODCLT", codclt);
    put("SUMAT", sumat);
    put("CUANTUM", cuantum);
    put("NR_LUNI", nrLuni);
    put("TOTAL", total);
    put("NR_DISP", nrDisp);
    put("NR_CERE", nrCere);
    put("DATACERE", dateValue(dataCere));
    put("DATADISP", dateValue(dataDisp));
    put("STATUT", statut);
    put("CUMODIF", tick(cumodif));
    put("MOTIVR", motivr);
    put("STCIV", stciv);
    put("SITSCOL", sitscol);
    put("NRCAM", nrcam);
    put("ASIG", tick(asig));
    put("COPII14", copii14);
    put("COPII18", copii18);
    put("SITPROF", sitprof);
    return m;
}

Application cleanedApplication(Application a) {
    for (QString* s : {&a.subsemn, &a.localit, &a.adresa, &a.titg, &a.furng, &a.codclg, &a.podg, &a.tite,
                       &a.furne, &a.codcle, &a.pode, &a.titt, &a.furnt, &a.codclt})
        *s = capitals(*s);
    for (QString* s : {&a.cnp, &a.cnpg, &a.cnpe, &a.cnpt, &a.statut, &a.stciv, &a.sitscol, &a.nrDisp})
        *s = s->trimmed();
    a.sitprof = cleaned(a.sitprof).toLower();
    a.motivr = cleaned(a.motivr);
    if (a.statut != QLatin1String("APROBAT")) a.cumodif = false;
    if (carriesAid(a.statut)) a.motivr.clear();
    return a;
}

RecordAmounts amountsOf(const Application& a, const SettingsRecord& settings) {
    ApplicationInput in;
    in.members = a.nrMembri;
    in.totalIncome = a.tvenit;
    in.status = a.statut;
    in.heatingAid = a.cuajut;
    in.months = a.nrLuni;
    in.supplements = a.supplements();
    return amountsOfRecord(in, settings);
}

Application withAmounts(Application a, const SettingsRecord& settings) {
    const RecordAmounts r = amountsOf(a, settings);
    a.venitm = r.venitm;
    a.cuantum = r.cuantum;
    a.nrLuni = r.nrLuni;
    a.total = double(r.total);
    a.sumal = r.supplements.sumaL;
    a.sumag = r.supplements.sumaG;
    a.sumae = r.supplements.sumaE;
    a.sumat = r.supplements.sumaT;
    return a;
}

std::optional<Application> loadApplication(sql::Database& db, qint64 nrcrt) {
    std::optional<Application> found;
    db.forEach(QStringLiteral("SELECT * FROM Cereri WHERE NRCRT = ? LIMIT 1"), {nrcrt},
               [&](const sql::Row& row) {
                   found = Application::fromRow(row);
                   return false;
               });
    return found;
}

QString insertActionText(const Application& a) {
    return QStringLiteral("Adaugare Cerere ") + QString::number(a.nrCere) + QStringLiteral(" - ") + a.subsemn;
}

QString updateActionText(const Application& a) {
    return QStringLiteral("Modificare Cerere ") + QString::number(a.nrCere) + QStringLiteral(" - ") +
           a.subsemn;
}

qint64 insertApplication(const AppContext& ctx, const Application& typed, const QString& scratchMembersPath,
                         bool* rowWritten) {
    if (rowWritten) *rowWritten = false;
    Application a = withAmounts(cleanedApplication(typed), ctx.settings);
    a.lunacrt = ctx.workingMonthCode();
    a.nrDisp.clear();
    a.dataDisp = {};

    // everything that could be refused is looked at before the first write
    const QString cereri = ctx.tablePath(QStringLiteral("Cereri"));
    a.nrcrt = 0;
    requireFits(cereri, a.toValues());
    QList<Member> members;
    const bool withMembers = !scratchMembersPath.isEmpty() && QFileInfo::exists(scratchMembersPath);
    if (withMembers) {
        dbf::DbfTable scratch = dbf::DbfTable::open(scratchMembersPath);
        for (qint64 r = 1, n = scratch.recordCount(); r <= n; ++r) {
            if (scratch.isDeleted(r)) continue;
            Member m;
            m.nrom = scratch.value(r, u"NROM").toLongLong();
            m.titular = scratch.value(r, u"TITULAR").toString();
            m.cnp = scratch.value(r, u"CNP").toString();
            m.venit = scratch.value(r, u"VENIT").toDouble();
            m.calitate = scratch.value(r, u"CALITATE").toString();
            members << m;
        }
    }

    Counters counters = ctx.counters();
    a.nrcrt = counters.next(Counters::kNrCrt);
    const QVariantMap values = a.toValues();
    QStringList names, marks;
    QVariantList params;
    for (const QString& c : writtenColumns()) {
        names << c;
        marks << QStringLiteral("?");
        params << values.value(c);
    }
    ctx.db->exec(QStringLiteral("INSERT INTO Cereri (") + names.join(u',') + QStringLiteral(") VALUES (") +
                     marks.join(u',') + u')',
                 params);
    if (rowWritten) *rowWritten = true;

    if (withMembers) {
        // one append under one lock: either all the members are in Oameni.dbf or none is
        QList<QVariantList> rows;
        for (const Member& m : members)
            rows.append({m.nrom, a.nrcrt, m.titular, m.cnp, m.venit, m.calitate});
        if (!rows.isEmpty()) {
            const QString oameni = ctx.tablePath(QStringLiteral("Oameni"));
            dbf::DbfTable t = dbf::DbfTable::open(oameni, dbf::DbfTable::Mode::ReadWrite);
            t.appendRows(rows);
        }
        QFile::remove(scratchMembersPath);
    }
    ctx.writeAction(insertActionText(a));
    return a.nrcrt;
}

bool updateApplication(const AppContext& ctx, const Application& typed, const QStringList& deleteFirst) {
    std::optional<Application> stored = loadApplication(*ctx.db, typed.nrcrt);
    if (!stored) return false;
    Application a = withAmounts(cleanedApplication(typed), ctx.settings);
    a.lunacrt = stored->lunacrt;
    a.nrDisp = stored->nrDisp;
    a.dataDisp = stored->dataDisp;
    const QVariantMap values = a.toValues();
    requireFits(ctx.tablePath(QStringLiteral("Cereri")), values);
    deleteDocuments(deleteFirst);

    static const QStringList kept{QStringLiteral("NRCRT"), QStringLiteral("LUNACRT"),
                                  QStringLiteral("NR_DISP"), QStringLiteral("DATADISP")};
    QStringList sets;
    QVariantList params;
    for (const QString& c : writtenColumns()) {
        if (kept.contains(c)) continue;
        sets << c + QStringLiteral(" = ?");
        params << values.value(c);
    }
    params << a.nrcrt;
    ctx.db->exec(QStringLiteral("UPDATE Cereri SET ") + sets.join(u',') + QStringLiteral(" WHERE NRCRT = ?"),
                 params);
    ctx.writeAction(updateActionText(a));
    return true;
}

ApplicationDocuments existingDocuments(const QString& dataFolder, qint64 nrcrt, const QString& storedCnp) {
    ApplicationDocuments d;
    const QString n = QString::number(nrcrt);
    for (const QString& prefix : {QStringLiteral("C"), QStringLiteral("CS"), QStringLiteral("A")}) {
        const QString f = findFileNoCase(dataFolder, prefix + n + QStringLiteral(".rtf"));
        if (!f.isEmpty()) d.forms << f;
    }
    if (!storedCnp.trimmed().isEmpty())
        d.previous =
            findFileNoCase(dataFolder, QStringLiteral("C") + storedCnp.trimmed() + QStringLiteral(".rtf"));
    return d;
}

ApplicationDocuments existingDocuments(const AppContext& ctx, qint64 nrcrt) {
    const QString cnp =
        ctx.db->scalar(QStringLiteral("SELECT CNP FROM Cereri WHERE NRCRT = ? LIMIT 1"), {nrcrt}).toString();
    return existingDocuments(ctx.folders.data, nrcrt, cnp);
}

QStringList deleteDocuments(const QStringList& paths) {
    QStringList left;
    for (const QString& p : paths)
        if (!QFile::remove(p) && QFileInfo::exists(p)) left << p;
    return left;
}

qint64 fullApplicationOf(sql::Database& db, int monthCode) {
    try {
        return db
            .scalar(
                QStringLiteral("SELECT c.NRCRT FROM Cereri c WHERE c.LUNACRT = ? AND c.SUMAE > 0 AND "
                               "c.FURNG <> '' AND (SELECT COUNT(*) FROM Oameni o WHERE o.NRCRT = c.NRCRT) "
                               ">= 3 LIMIT 1"),
                {monthCode})
            .toLongLong();
    } catch (const Error&) {
        return 0;
    }
}

} // namespace fx
