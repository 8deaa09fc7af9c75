/*
 * Writes one XML document with an element for each application in force and, nested in it, its
 * address, approval, rights, members and income. One query loads the applications, read by
 * position through Col; another loads their members, which Households groups by NRCRT, so the loop
 * asks the database nothing more. XmlWriter collects the text in memory, StagedFiles takes it in
 * parts, and commit comes after the last part. Attributes go to the element begun last, so the
 * order of the writer's calls decides the document's structure.
 */
#include "reports/AnpisExport.h"

#include "base/Months.h"
#include "base/Progress.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "reports/ExportRows.h"
#include "reports/ExportValues.h"
#include "reports/StagedFiles.h"
#include "reports/XmlWriter.h"
#include "store/OutputFile.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <vector>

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
    // The names are positions in the SELECT list of writeAnpisXml, counted from 0. A column added
    // or moved in one place only would make the later names read their neighbours' values.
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

// The members of the applications in force, each household in NROM order (rows of one NROM in the
// table's order).
class Households {
public:
    Households(sql::Database& db, int month)
        : rows_(db.table(membersInForceQuery(QStringLiteral("NRCRT, NROM, CNP, TITULAR, CALITATE, VENIT")),
                         {month})) {
        order_.resize(size_t(rows_.size()));
        for (qsizetype i = 0; i < rows_.size(); ++i)
            order_[size_t(i)] = {rows_.at(i, 0).toLongLong(), rows_.at(i, 1).toLongLong(), int(i)};
        // The fields of Entry compare in their declared order: application, then NROM, then table
        // row. Entries of one application become neighbours, and row settles equal NROM, so no
        // stable sort is needed.
        std::sort(order_.begin(), order_.end());
        // Each pass takes one run of equal NRCRT and stores it as a half-open range: sorted keys
        // 5, 5, 7 give 5 the range 0 to 2 and 7 the range 2 to 3.
        for (size_t i = 0; i < order_.size();) {
            size_t j = i;
            while (j < order_.size() && order_[j].nrcrt == order_[i].nrcrt)
                ++j;
            ranges_.insert(order_[i].nrcrt, {int(i), int(j)});
            i = j;
        }
    }
    // Starts at 2 because NRCRT and NROM hold columns 0 and 1 of the query. Within the class these
    // names hide those of the outer Col, whose CNP is another position.
    enum Col { CNP = 2, TITULAR, CALITATE, VENIT };
    // the rows of the table of the household, in their order
    std::vector<int> of(qint64 nrcrt) const {
        std::vector<int> out;
        // An application without members has no range and gets 0 to 0, hence an empty list.
        const auto r = ranges_.value(nrcrt, {0, 0});
        for (int i = r.first; i < r.second; ++i)
            out.push_back(order_[size_t(i)].row);
        return out;
    }
    sql::ValueView at(int row, Col col) const { return rows_.at(row, col); }

private:
    struct Entry {
        qint64 nrcrt, nrom;
        int row;
        auto operator<=>(const Entry&) const = default;
    };
    sql::Table rows_;
    std::vector<Entry> order_;
    QHash<qint64, std::pair<int, int>> ranges_;
};

qint64 whole(const sql::ValueView& v) {
    return v.isNull() ? 0 : qint64(std::trunc(v.toDouble()));
}

// The bytes of a value of the tables as its text.
QByteArray utf8Text(const sql::ValueView& v) {
    if (v.type == sql::ValueView::Text || v.type == sql::ValueView::Blob) return v.bytes.toByteArray();
    return v.isNull() ? QByteArray() : v.toVariant().toString().toUtf8();
}

} // namespace

AnpisExport writeAnpisXml(const AppContext& ctx, const QString& folder, Progress& progress) {
    AnpisExport out;
    const SettingsRecord& s = ctx.settings;
    const int month = ctx.workingMonthCode();
    // The path is set before the early returns below, so a caller must go by outcome, not by path,
    // to know whether a file was written.
    out.path = QDir(folder).filePath(AnpisExport::fileName(s.codFiscal));
    out.refusal = ctx.destinationRefusal(out.path);
    if (!out.refusal.isEmpty()) {
        out.outcome = AnpisExport::Outcome::DataSetDestination;
        return out;
    }
    // NRCRT orders applications of the same NR_CERE, which keeps idCerere, the running number
    // given below, repeatable over unchanged data.
    const sql::Table apps = ctx.db->table(
        QStringLiteral("SELECT NRCRT, NR_CERE, DATACERE, CNP, SUBSEMN, COPII14, COPII18, NR_MEMBRI, LOCALIT, "
                       "ADRESA, NRCAM, TVENIT, VENITM, FURNG, PODG, CODCLG, TOTAL, NR_DISP, DATADISP, SUMAL, "
                       "SUMAE, CNPE, FURNE, PODE, CODCLE, SUMAG, CNPG, SUMAT, CNPT, FURNT, CODCLT, STCIV, "
                       "SITPROF FROM Cereri WHERE ") +
            inForceCondition() + QStringLiteral(" ORDER BY NR_CERE, NRCRT"),
        {month});
    if (apps.size() == 0) {
        out.outcome = AnpisExport::Outcome::NoApplications;
        return out;
    }
    progress.begin(AnpisExport::progressText(), 0);

    const Households members(*ctx.db, month);

    const QString working = monthText(month);
    // With a working month of March 2024, luna gets 03, anul 2024 and lunav 02.
    const QString previousMonth = monthText(month - 1).left(2);

    StagedFiles files;
    {
        files.open(out.path);
        XmlWriter w("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        // handed to the file in parts of about a megabyte
        auto pass = [&] {
            // Cleared only after the file has the bytes; without the clear, the next part would
            // repeat them.
            files.append(w.bytes());
            w.clear();
        };
        w.start("date");
        w.attr("judet", s.judetName());
        w.attr("cifuat", s.codFiscal);
        w.attr("primaria", s.localit);
        w.integer("nrCereri", apps.size());
        w.attr("anul", QStringView(working).mid(3, 4));
        w.attr("luna", QStringView(working).left(2));

        for (qsizetype row = 0; row < apps.size(); ++row) {
            auto a = [&](int col) { return apps.at(row, col); };
            const QDate datacere = tableDate(a(DATACERE));
            const qint64 children = whole(a(COPII14)) + whole(a(COPII18));
            w.start("cereri");
            w.integer("idCerere", row + 1);
            w.number("nrinreg", a(NR_CERE));
            w.date("datareg", datacere);
            w.attr("cnpt", a(CNP));
            w.attr("titcont", a(SUBSEMN));
            w.attr("iban", "");
            w.attr("banca", "");
            w.date("datacer", datacere);
            w.integer("nrcop", children);
            // Adults are what is left of the application's own counts, not of its member rows:
            // NR_MEMBRI 5 with 2 in COPII14 and 1 in COPII18 gives nrcop 3 and nrmaj 2.
            w.integer("nrmaj", whole(a(NR_MEMBRI)) - children);

            // An empty element takes the attributes that follow until the next element begins, and
            // needs no end of its own.
            w.empty("cereriAdr");
            w.attr("localitate", a(LOCALIT));
            w.attr("strada", a(ADRESA));
            for (const char* blank : {"numar", "bl", "sc", "et", "ap", "sector", "email", "telefon"})
                w.attr(blank, "");
            w.attr("modloc", "casa cu curte");
            w.number("nrcam", a(NRCAM));
            w.attr("rjloc", "proprietate personala");
            w.attr("provloc", "mostenire");
            w.attr("tiploc", "TIP B");

            w.empty("cereriAprb");
            w.number("nrmembri", a(NR_MEMBRI));
            w.number("vt", a(TVENIT));
            w.number("vm", a(VENITM));

            const sql::ValueView nrDisp = a(NR_DISP);
            const QDate dataDisp = tableDate(a(DATADISP));
            w.start("drepturi");
            w.empty("drepturiAI");
            w.attr("cnpctr", a(CNP));
            w.attr("tipaj", "gaz");
            w.attr("furnizor", a(FURNG));
            w.attr("codabonat", a(PODG));
            w.attr("codloc", a(CODCLG));
            // an amount of the first bracket of 0 leaves the share undefined: written empty
            if (a(TOTAL).isNull() || s.cu[0] == 0)
                w.attr("procent", "");
            else
                w.number("procent", a(TOTAL).toDouble() / s.cu[0] * 100);
            // valref is the amount itself; procent above relates it to the first bracket's: 350
            // with 500 in cu[0] gives 70.
            w.number("valref", a(TOTAL));
            w.attr("nrdisp", nrDisp);
            w.date("datadisp", dataDisp);
            struct Supplement {
                Col amount;
                int cnp;
                const char* kind;
                // -1 stands for a column the supplement does not have; field() below turns it into
                // a default-constructed value.
                int supplier, subscriber, place;
            };
            static constexpr Supplement kSupplements[] = {
                {SUMAL, CNP, "lemne", -1, -1, -1},
                {SUMAE, CNPE, "electric", FURNE, PODE, CODCLE},
                {SUMAG, CNPG, "gaz", FURNG, PODG, CODCLG},
                {SUMAT, CNPT, "termica", FURNT, -1, CODCLT},
            };
            for (const Supplement& k : kSupplements) {
                // Decided on the rounded amount, so 0.4 gives no element, while suma is written
                // from the amount as stored.
                if (roundHalfUp(a(k.amount).toDouble()) <= 0) continue;
                auto field = [&](int col) { return col < 0 ? sql::ValueView() : a(col); };
                w.empty("drepturiSup");
                w.attr("cnpctr", field(k.cnp));
                w.attr("tipaj", k.kind);
                w.attr("furnizor", field(k.supplier));
                w.attr("codabonat", field(k.subscriber));
                w.attr("codloc", field(k.place));
                w.number("suma", a(k.amount));
                w.attr("nrdisp", nrDisp);
                w.date("datadisp", dataDisp);
            }
            w.end(); // drepturi

            const std::vector<int> household = members.of(a(NRCRT).toLongLong());
            // nrpersoane and venitpers are attributes of persoane, so the incomes are added up
            // before the first persoaneM begins. Each is rounded before adding: 100.4 and 200.4
            // give 300, not 301.
            qint64 income = 0;
            for (const int m : household)
                income += qint64(roundHalfUp(members.at(m, Households::VENIT).toDouble()));
            w.start("persoane");
            w.integer("nrpersoane", qint64(household.size()));
            w.integer("venitpers", income);
            for (const int m : household) {
                const sql::ValueView calitate = members.at(m, Households::CALITATE);
                const bool applicant =
                    (calitate.type == sql::ValueView::Text || calitate.type == sql::ValueView::Blob) &&
                    calitate.bytes == QByteArrayView("beneficiar");
                const QByteArray titular = utf8Text(members.at(m, Households::TITULAR));
                // The first blank parts family name from given names: Pop Ana Maria gives nume Pop
                // and prenume Ana Maria. Without a blank the whole name goes to prenume and nume
                // stays empty. Cutting at a space byte cannot split a UTF-8 character.
                const qsizetype blank = titular.indexOf(' ');
                w.empty("persoaneM");
                w.attr("cnp", members.at(m, Households::CNP));
                w.attr("nume", blank < 0 ? QByteArrayView() : QByteArrayView(titular).first(blank));
                w.attr("prenume",
                       blank < 0 ? QByteArrayView(titular) : QByteArrayView(titular).sliced(blank + 1));
                w.attr("tipci", "CI");
                w.attr("serie", ".");
                w.attr("nrci", ".");
                w.attr("elibci", "SPCLEP");
                // STCIV and SITPROF belong to the application row, so only the applicant's element
                // carries them.
                if (applicant) {
                    w.attr("stareciv", a(STCIV));
                    w.attr("sprof", a(SITPROF));
                }
                w.attr("hand", "NU");
                if (applicant)
                    w.attr("reltit", "Titular");
                else
                    w.attr("reltit", calitate);
                w.number("venit", members.at(m, Households::VENIT));
            }
            w.end(); // persoane

            w.start("venituri");
            w.attr("lunav", previousMonth);
            w.number("vt", a(TVENIT));
            w.empty("venituriC");
            w.attr("codv", "31");
            w.number("sumav", a(TVENIT));
            w.end(); // venituri
            w.end(); // cereri
            // Tested only after cereri is closed, so the buffer can pass the limit by up to one
            // application.
            if (w.bytes().size() >= (1 << 20)) pass();
        }
        // The root has no end of its own above; it is closed here, and the pass that follows hands
        // over what is left, which for a short file is everything.
        w.endDocument();
        pass();
    }
    files.commit();
    out.applications = int(apps.size());
    progress.end();
    return out;
}

} // namespace fx
