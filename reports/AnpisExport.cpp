#include "reports/AnpisExport.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "reports/ExportRows.h"
#include "reports/ExportValues.h"
#include "reports/StagedFiles.h"
#include "store/OutputFile.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QXmlStreamWriter>

namespace fx {

QString AnpisExport::fileName(const QString& fiscalCode) {
    return QStringLiteral("Date_") + fiscalCode + QStringLiteral("v2.xml");
}

QString AnpisExport::replaceQuestion(const QString& fiscalCode) {
    return QStringLiteral("\r Fisierul ") + fileName(fiscalCode) +
           QStringLiteral(" exista!\rDoriti sa-l inlocuim?");
}

QString AnpisExport::doneText(const QString& fiscalCode) {
    return QStringLiteral("\rXML-ul a fost creat: ") + fileName(fiscalCode) +
           QStringLiteral("\rTrimiteti-l la ANPIS!");
}

namespace {

// The columns of an application, in the order of the query below.
enum Col {
    NRCRT,
    NR_CERE,
    DATACERE,
    CNP,
    SUBSEMN,
    COPII14,
    COPII18,
    NR_MEMBRI,
    LOCALIT,
    ADRESA,
    NRCAM,
    TVENIT,
    VENITM,
    FURNG,
    PODG,
    CODCLG,
    TOTAL,
    NR_DISP,
    DATADISP,
    SUMAL,
    SUMAE,
    CNPE,
    FURNE,
    PODE,
    CODCLE,
    SUMAG,
    CNPG,
    SUMAT,
    CNPT,
    FURNT,
    CODCLT,
    STCIV,
    SITPROF
};

// The document is made in memory and handed to the file in parts of about a megabyte.
class Writer {
public:
    explicit Writer(StagedFiles& file) : file_(file), buffer_(&bytes_) {
        buffer_.open(QIODevice::WriteOnly);
        buffer_.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        xml_.setDevice(&buffer_);
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(2);
    }
    void start(const QString& name) { xml_.writeStartElement(name); }
    void empty(const QString& name) { xml_.writeEmptyElement(name); }
    void end() { xml_.writeEndElement(); }
    void attr(const QString& name, const QString& value) { xml_.writeAttribute(name, value); }
    void attr(const QString& name, const QVariant& text) { xml_.writeAttribute(name, xmlText(text)); }
    // Hands what is made to the file once it is large enough (or always, at the end).
    void pass(bool always = false) {
        if (!always && bytes_.size() < (1 << 20)) return;
        file_.append(bytes_);
        bytes_.clear();
        buffer_.seek(0);
    }
    void finish() {
        xml_.writeEndDocument();
        pass(true);
    }

private:
    StagedFiles& file_;
    QByteArray bytes_;
    QBuffer buffer_;
    QXmlStreamWriter xml_;
};

qint64 whole(const QVariant& v) {
    return v.isNull() ? 0 : qint64(std::trunc(v.toDouble()));
}

} // namespace

AnpisExport writeAnpisXml(const AppContext& ctx, const QString& folder, Progress& progress) {
    AnpisExport out;
    const SettingsRecord& s = ctx.settings;
    const int month = ctx.workingMonthCode();
    out.path = QDir(folder).filePath(AnpisExport::fileName(s.codFiscal));
    if (isDataSetFile(ctx.folders.data, out.path)) {
        out.outcome = AnpisExport::Outcome::DataSetDestination;
        return out;
    }
    const sql::Result apps = ctx.db->query(
        QStringLiteral("SELECT NRCRT, NR_CERE, DATACERE, CNP, SUBSEMN, COPII14, COPII18, NR_MEMBRI, LOCALIT, "
                       "ADRESA, NRCAM, TVENIT, VENITM, FURNG, PODG, CODCLG, TOTAL, NR_DISP, DATADISP, SUMAL, "
                       "SUMAE, CNPE, FURNE, PODE, CODCLE, SUMAG, CNPG, SUMAT, CNPT, FURNT, CODCLT, STCIV, "
                       "SITPROF FROM Cereri WHERE ") +
            inForceCondition() + QStringLiteral(" ORDER BY NR_CERE, NRCRT"),
        {month});
    if (apps.rows.isEmpty()) {
        out.outcome = AnpisExport::Outcome::NoApplications;
        return out;
    }
    progress.begin(AnpisExport::progressText(), 0);

    const QHash<qint64, QList<MemberRow>> members = membersInForce(*ctx.db, month);

    const QString working = monthText(month);
    const QString previousMonth = monthText(month - 1).left(2);
    const QString beneficiar = QStringLiteral("beneficiar");
    const QString empty;

    StagedFiles files;
    {
        files.open(out.path);
        Writer w(files);
        w.start(QStringLiteral("date"));
        w.attr(QStringLiteral("judet"), xmlText(s.judetName()));
        w.attr(QStringLiteral("cifuat"), xmlText(s.codFiscal));
        w.attr(QStringLiteral("primaria"), xmlText(s.localit));
        w.attr(QStringLiteral("nrCereri"), QString::number(apps.rows.size()));
        w.attr(QStringLiteral("anul"), working.mid(3, 4));
        w.attr(QStringLiteral("luna"), working.left(2));

        int running = 0;
        for (const QVariantList& a : apps.rows) {
            const QString datacere = exportDate(a[DATACERE]);
            const qint64 children = whole(a[COPII14]) + whole(a[COPII18]);
            w.start(QStringLiteral("cereri"));
            w.attr(QStringLiteral("idCerere"), QString::number(++running));
            w.attr(QStringLiteral("nrinreg"), generalNumber(a[NR_CERE]));
            w.attr(QStringLiteral("datareg"), datacere);
            w.attr(QStringLiteral("cnpt"), a[CNP]);
            w.attr(QStringLiteral("titcont"), a[SUBSEMN]);
            w.attr(QStringLiteral("iban"), empty);
            w.attr(QStringLiteral("banca"), empty);
            w.attr(QStringLiteral("datacer"), datacere);
            w.attr(QStringLiteral("nrcop"), QString::number(children));
            w.attr(QStringLiteral("nrmaj"), QString::number(whole(a[NR_MEMBRI]) - children));

            w.empty(QStringLiteral("cereriAdr"));
            w.attr(QStringLiteral("localitate"), a[LOCALIT]);
            w.attr(QStringLiteral("strada"), a[ADRESA]);
            for (const char* blank : {"numar", "bl", "sc", "et", "ap", "sector", "email", "telefon"})
                w.attr(QString::fromLatin1(blank), empty);
            w.attr(QStringLiteral("modloc"), QStringLiteral("casa cu curte"));
            w.attr(QStringLiteral("nrcam"), generalNumber(a[NRCAM]));
            w.attr(QStringLiteral("rjloc"), QStringLiteral("proprietate personala"));
            w.attr(QStringLiteral("provloc"), QStringLiteral("mostenire"));
            w.attr(QStringLiteral("tiploc"), QStringLiteral("TIP B"));

            w.empty(QStringLiteral("cereriAprb"));
            w.attr(QStringLiteral("nrmembri"), generalNumber(a[NR_MEMBRI]));
            w.attr(QStringLiteral("vt"), generalNumber(a[TVENIT]));
            w.attr(QStringLiteral("vm"), generalNumber(a[VENITM]));

            const QString nrDisp = xmlText(a[NR_DISP]);
            const QString dataDisp = exportDate(a[DATADISP]);
            w.start(QStringLiteral("drepturi"));
            w.empty(QStringLiteral("drepturiAI"));
            w.attr(QStringLiteral("cnpctr"), a[CNP]);
            w.attr(QStringLiteral("tipaj"), QStringLiteral("gaz"));
            w.attr(QStringLiteral("furnizor"), a[FURNG]);
            w.attr(QStringLiteral("codabonat"), a[PODG]);
            w.attr(QStringLiteral("codloc"), a[CODCLG]);
            // an amount of the first bracket of 0 leaves the share undefined: written empty
            w.attr(QStringLiteral("procent"), a[TOTAL].isNull() || s.cu[0] == 0
                                                  ? QString()
                                                  : generalNumber(a[TOTAL].toDouble() / s.cu[0] * 100));
            w.attr(QStringLiteral("valref"), generalNumber(a[TOTAL]));
            w.attr(QStringLiteral("nrdisp"), nrDisp);
            w.attr(QStringLiteral("datadisp"), dataDisp);
            struct Supplement {
                Col amount;
                int cnp;
                const char* kind;
                int supplier, subscriber, place;
            };
            static constexpr Supplement kSupplements[] = {
                {SUMAL, CNP, "lemne", -1, -1, -1},
                {SUMAE, CNPE, "electric", FURNE, PODE, CODCLE},
                {SUMAG, CNPG, "gaz", FURNG, PODG, CODCLG},
                {SUMAT, CNPT, "termica", FURNT, -1, CODCLT},
            };
            for (const Supplement& k : kSupplements) {
                if (roundHalfUp(a[k.amount].toDouble()) <= 0) continue;
                auto field = [&](int col) { return col < 0 ? QString() : xmlText(a[col]); };
                w.empty(QStringLiteral("drepturiSup"));
                w.attr(QStringLiteral("cnpctr"), field(k.cnp));
                w.attr(QStringLiteral("tipaj"), QString::fromLatin1(k.kind));
                w.attr(QStringLiteral("furnizor"), field(k.supplier));
                w.attr(QStringLiteral("codabonat"), field(k.subscriber));
                w.attr(QStringLiteral("codloc"), field(k.place));
                w.attr(QStringLiteral("suma"), generalNumber(a[k.amount]));
                w.attr(QStringLiteral("nrdisp"), nrDisp);
                w.attr(QStringLiteral("datadisp"), dataDisp);
            }
            w.end(); // drepturi

            const QList<MemberRow> household = members.value(a[NRCRT].toLongLong());
            qint64 income = 0;
            for (const MemberRow& m : household)
                income += qint64(roundHalfUp(m.venit.toDouble()));
            w.start(QStringLiteral("persoane"));
            w.attr(QStringLiteral("nrpersoane"), QString::number(household.size()));
            w.attr(QStringLiteral("venitpers"), QString::number(income));
            for (const MemberRow& m : household) {
                const bool applicant = m.calitate == beneficiar;
                const QString titular = xmlText(m.titular);
                const qsizetype blank = titular.indexOf(QLatin1Char(' '));
                w.empty(QStringLiteral("persoaneM"));
                w.attr(QStringLiteral("cnp"), xmlText(m.cnp));
                w.attr(QStringLiteral("nume"), blank < 0 ? QString() : titular.left(blank));
                w.attr(QStringLiteral("prenume"), blank < 0 ? titular : titular.mid(blank + 1));
                w.attr(QStringLiteral("tipci"), QStringLiteral("CI"));
                w.attr(QStringLiteral("serie"), QStringLiteral("."));
                w.attr(QStringLiteral("nrci"), QStringLiteral("."));
                w.attr(QStringLiteral("elibci"), QStringLiteral("SPCLEP"));
                if (applicant) {
                    w.attr(QStringLiteral("stareciv"), a[STCIV]);
                    w.attr(QStringLiteral("sprof"), a[SITPROF]);
                }
                w.attr(QStringLiteral("hand"), QStringLiteral("NU"));
                w.attr(QStringLiteral("reltit"), applicant ? QStringLiteral("Titular") : xmlText(m.calitate));
                w.attr(QStringLiteral("venit"), generalNumber(m.venit));
            }
            w.end(); // persoane

            w.start(QStringLiteral("venituri"));
            w.attr(QStringLiteral("lunav"), previousMonth);
            w.attr(QStringLiteral("vt"), generalNumber(a[TVENIT]));
            w.empty(QStringLiteral("venituriC"));
            w.attr(QStringLiteral("codv"), QStringLiteral("31"));
            w.attr(QStringLiteral("sumav"), generalNumber(a[TVENIT]));
            w.end(); // venituri
            w.end(); // cereri
            w.pass();
        }
        w.end(); // date
        w.finish();
    }
    files.commit();
    out.applications = int(apps.rows.size());
    progress.end();
    return out;
}

} // namespace fx
