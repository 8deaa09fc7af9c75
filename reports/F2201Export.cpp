#include "reports/F2201Export.h"

#include "base/Progress.h"
#include "context/AppContext.h"
#include "platform/Platform.h"
#include "register/InputChecks.h"
#include "register/RomanianOrder.h"
#include "reports/ExportError.h"
#include "reports/ExportRows.h"
#include "reports/ExportValues.h"
#include "reports/StagedFiles.h"
#include "reports/XmlWriter.h"
#include "store/OutputFile.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace fx {

QString F2201Export::fileName(int n) {
    return QStringLiteral("F2201_%1.xml").arg(n);
}

bool isF2201Adult(const QString& cnp, const QDate& today) {
    const QDate born = cnpBirthDate(cnp);
    return !born.isValid() || born < today.addMonths(-216);
}

qint64 f2201RequestBase(const QDateTime& now) {
    // days since 30.12.1899 with the time of day as fraction, less 2017, times 10,000,000; the
    // fraction of a day is milliseconds / 86,400,000, so the product's fraction part is exact in
    // whole numbers: ms * 10,000,000 / 86,400,000 = ms * 25 / 216
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    const qint64 ms = now.time().msecsSinceStartOfDay();
    return (days - 2017) * 10'000'000 + (ms * 25) / 216;
}

QList<F2201Person> f2201Persons(const AppContext& ctx) {
    sql::Database& db = *ctx.db;
    // the applicants, then the members of the same applications with their application's number
    // and date; a row equal to one taken before in all four values (an applicant listed again as
    // the member "beneficiar") counts once
    const int month = ctx.workingMonthCode();
    struct Candidate {
        F2201Person person;
        bool withoutNumber; // NR_CERE empty (written as 0, yet another person than one of number 0)
        QString sortKey;
    };
    std::vector<Candidate> candidates;
    auto add = [&](const QString& titular, const QString& cnp, qint64 nrCere, bool withoutNumber,
                   const QDate& date) {
        candidates.push_back({{titular, cnp, nrCere, date}, withoutNumber, romanianSortKey(titular)});
    };
    struct Application {
        qint64 nrCere;
        bool withoutNumber;
        QDate date;
    };
    QHash<qint64, Application> applications;
    db.forEachView(QStringLiteral("SELECT NRCRT, SUBSEMN, CNP, NR_CERE, DATACERE FROM Cereri WHERE ") +
                       inForceCondition(),
                   {month}, [&](const sql::RowView& r) {
                       const Application a{r.at(3).toLongLong(), r.at(3).isNull(), tableDate(r.at(4))};
                       applications.insert(r.at(0).toLongLong(), a);
                       add(r.at(1).toString(), r.at(2).toString(), a.nrCere, a.withoutNumber, a.date);
                       return true;
                   });
    db.forEachView(membersInForceQuery(QStringLiteral("NRCRT, TITULAR, CNP")), {month},
                   [&](const sql::RowView& r) {
                       const auto a = applications.constFind(r.at(0).toLongLong());
                       if (a != applications.constEnd())
                           add(r.at(1).toString(), r.at(2).toString(), a->nrCere, a->withoutNumber, a->date);
                       return true;
                   });
    // by application, then by name in the order of the alphabet (then by code and date, so that
    // the order never depends on the table's); rows equal in all four values are then side by
    // side and counted once
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        const F2201Person& a = x.person;
        const F2201Person& b = y.person;
        if (a.nrCere != b.nrCere) return a.nrCere < b.nrCere;
        if (const int c = x.sortKey.compare(y.sortKey)) return c < 0;
        if (const int c = a.titular.compare(b.titular)) return c < 0;
        if (const int c = a.cnp.compare(b.cnp)) return c < 0;
        if (a.dataCere != b.dataCere) return a.dataCere < b.dataCere;
        return x.withoutNumber < y.withoutNumber;
    });
    QList<F2201Person> ordered;
    ordered.reserve(qsizetype(candidates.size()));
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (i > 0) {
            const Candidate& before = candidates[i - 1];
            if (before.withoutNumber == c.withoutNumber && before.person.nrCere == c.person.nrCere &&
                before.person.dataCere == c.person.dataCere && before.person.titular == c.person.titular &&
                before.person.cnp == c.person.cnp)
                continue;
        }
        ordered.append(c.person);
    }
    return ordered;
}

namespace {

class Document {
public:
    Document(const AppContext& ctx, const QString& folder, qint64 requestId)
        : xml_("<?xml version=\"1.0\" encoding=\"utf-8\"?>") {
        xml_.start("F2201");
        xml_.attr("xmlns", "mfp:anaf:dgti:primarii:formulare:v1");
        xml_.attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
        xml_.attr("xsi:schemaLocation", QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1 file:/") +
                                            folder + QStringLiteral("/F2201_1.xsd"));
        xml_.integer("Req_id", requestId);
        xml_.attr("Cui_primarie", ctx.settings.codFiscal);
        xml_.attr("Data_creare_mesaj", ctx.now().toString(QStringLiteral("yyyyMMddHHmm")));
    }
    void add(const F2201Person& p) {
        xml_.empty("persoane");
        xml_.attr("cif", p.cnp);
        xml_.attr("motiv", "2");
        xml_.integer("nr_dosar", p.nrCere);
        xml_.date("data_dosar", p.dataCere);
        xml_.attr("banci", "0");
        xml_.attr("venituri_cu_sume", "1");
        xml_.attr("venituri_fara_sume", "0");
        xml_.attr("bunuri", "1");
    }
    QByteArrayView finish() {
        xml_.endDocument();
        return xml_.bytes();
    }

private:
    XmlWriter xml_;
};

} // namespace

F2201Export writeF2201Xml(const AppContext& ctx, const QList<F2201Person>& persons, const QString& folder,
                          Progress& progress) {
    F2201Export out;
    // a file of the data set is never written over, nor removed as a file of an earlier request
    auto target = [&](int n) { return folder + QLatin1Char('/') + F2201Export::fileName(n); };
    const int count = int(persons.size() / F2201Export::kSplit) + 1;
    out.refusal = ctx.folderDestinationRefusal(folder, true);
    for (int n = 1; out.refusal.isEmpty() && (n <= count || QFileInfo::exists(target(n))); ++n)
        out.refusal = ctx.destinationRefusal(target(n));
    if (!out.refusal.isEmpty()) {
        out.outcome = F2201Export::Outcome::DataSetDestination;
        return out;
    }
    const QDate today = ctx.today();
    progress.begin(F2201Export::progressText(), int(persons.size() / 10));
    qint64 requestId = f2201RequestBase(ctx.now());
    StagedFiles files;
    auto document = std::make_unique<Document>(ctx, folder, ++requestId);
    int counter = 0;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        const qsizetype position = i + 1;
        if (position % F2201Export::kSplit == 0) {
            files.write(target(++counter), document->finish());
            document = std::make_unique<Document>(ctx, folder, ++requestId);
        }
        if (isF2201Adult(persons[i].cnp, today)) {
            document->add(persons[i]);
            ++out.written;
        }
        if ((position + 1) % 10 == 0) progress.step();
    }
    files.write(target(++counter), document->finish());
    // the files of an earlier, longer request would be taken for part of this one: they go too
    QStringList stale;
    for (int n = counter + 1; QFileInfo::exists(target(n)); ++n) {
        if (platform::isFileInUse(target(n)))
            throw ExportError(
                QStringLiteral("Fisierul %1 al unei cereri anterioare este deschis in alt program.")
                    .arg(target(n)));
        stale.append(target(n));
    }
    files.commit();
    out.files = files.targets();
    for (const QString& f : stale)
        platform::removeFile(f);
    progress.end();
    return out;
}

} // namespace fx
