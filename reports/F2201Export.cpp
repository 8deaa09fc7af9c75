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
#include "store/OutputFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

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
    QList<F2201Person> persons;
    QSet<QString> seen;
    auto add = [&](const QString& titular, const QString& cnp, const QVariant& nrCere, const QDate& date) {
        const QString key = titular + QChar(0x1f) + cnp + QChar(0x1f) +
                            (nrCere.isNull() ? QStringLiteral("-") : QString::number(nrCere.toLongLong())) +
                            QChar(0x1f) + (date.isValid() ? QString::number(date.toJulianDay()) : QString());
        if (seen.contains(key)) return;
        seen.insert(key);
        persons.append({titular, cnp, nrCere.toLongLong(), date});
    };
    QHash<qint64, std::pair<QVariant, QDate>> applications;
    db.forEach(QStringLiteral("SELECT NRCRT, SUBSEMN, CNP, NR_CERE, DATACERE FROM Cereri WHERE ") +
                   inForceCondition(),
               {month}, [&](const sql::Row& r) {
                   const QDate date = tableDate(r.value(4));
                   applications.insert(r.value(0).toLongLong(), {r.value(3), date});
                   add(r.value(1).toString(), r.value(2).toString(), r.value(3), date);
                   return true;
               });
    const QHash<qint64, QList<MemberRow>> members = membersInForce(db, month);
    for (auto it = members.begin(); it != members.end(); ++it) {
        const auto application = applications.constFind(it.key());
        if (application == applications.constEnd()) continue;
        for (const MemberRow& m : it.value())
            add(m.titular, m.cnp, application->first, application->second);
    }
    // by application, then by name in the order of the alphabet (then by code and date, so that
    // the order never depends on the table's)
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(persons.size());
    for (qsizetype i = 0; i < persons.size(); ++i)
        keys.emplace_back(romanianSortKey(persons[i].titular), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& x, const auto& y) {
        const F2201Person& a = persons[x.second];
        const F2201Person& b = persons[y.second];
        if (a.nrCere != b.nrCere) return a.nrCere < b.nrCere;
        if (const int c = x.first.compare(y.first)) return c < 0;
        if (const int c = a.titular.compare(b.titular)) return c < 0;
        if (const int c = a.cnp.compare(b.cnp)) return c < 0;
        return a.dataCere < b.dataCere;
    });
    QList<F2201Person> ordered;
    ordered.reserve(persons.size());
    for (const auto& k : keys)
        ordered.append(persons[k.second]);
    return ordered;
}

namespace {

class Document {
public:
    Document(const AppContext& ctx, const QString& folder, qint64 requestId) : buffer_(&bytes_) {
        buffer_.open(QIODevice::WriteOnly);
        buffer_.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
        xml_.setDevice(&buffer_);
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(2);
        xml_.writeStartElement(QStringLiteral("F2201"));
        xml_.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1"));
        xml_.writeAttribute(QStringLiteral("xmlns:xsi"),
                            QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
        xml_.writeAttribute(QStringLiteral("xsi:schemaLocation"),
                            xmlText(QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1 file:/") + folder +
                                    QStringLiteral("/F2201_1.xsd")));
        xml_.writeAttribute(QStringLiteral("Req_id"), QString::number(requestId));
        xml_.writeAttribute(QStringLiteral("Cui_primarie"), xmlText(ctx.settings.codFiscal));
        xml_.writeAttribute(QStringLiteral("Data_creare_mesaj"),
                            ctx.now().toString(QStringLiteral("yyyyMMddHHmm")));
    }
    void add(const F2201Person& p) {
        xml_.writeEmptyElement(QStringLiteral("persoane"));
        xml_.writeAttribute(QStringLiteral("cif"), xmlText(p.cnp));
        xml_.writeAttribute(QStringLiteral("motiv"), QStringLiteral("2"));
        xml_.writeAttribute(QStringLiteral("nr_dosar"), QString::number(p.nrCere));
        xml_.writeAttribute(QStringLiteral("data_dosar"),
                            p.dataCere.isValid() ? p.dataCere.toString(QStringLiteral("dd.MM.yyyy"))
                                                 : QString());
        xml_.writeAttribute(QStringLiteral("banci"), QStringLiteral("0"));
        xml_.writeAttribute(QStringLiteral("venituri_cu_sume"), QStringLiteral("1"));
        xml_.writeAttribute(QStringLiteral("venituri_fara_sume"), QStringLiteral("0"));
        xml_.writeAttribute(QStringLiteral("bunuri"), QStringLiteral("1"));
    }
    QByteArray finish() {
        xml_.writeEndElement();
        xml_.writeEndDocument();
        buffer_.close();
        return bytes_;
    }

private:
    QByteArray bytes_;
    QBuffer buffer_;
    QXmlStreamWriter xml_;
};

} // namespace

F2201Export writeF2201Xml(const AppContext& ctx, const QList<F2201Person>& persons, const QString& folder,
                          Progress& progress) {
    F2201Export out;
    // a file of the data set is never written over, nor removed as a file of an earlier request
    auto target = [&](int n) { return folder + QLatin1Char('/') + F2201Export::fileName(n); };
    const int count = int(persons.size() / F2201Export::kSplit) + 1;
    for (int n = 1; n <= count || QFileInfo::exists(target(n)); ++n)
        if (isDataSetFile(ctx.folders.data, target(n))) {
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
