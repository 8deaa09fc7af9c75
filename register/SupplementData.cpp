/*
 * Cleans the fields of an energy supplement, refuses incomplete ones and looks for another
 * application of the month with the same codes. Both checks clean their own copy of the input, so
 * callers may pass the text as typed. The kind picks the columns to search and decides whether the
 * POD counts. A clash carries a flag for each code that matched, and the question to the clerk is
 * worded from these flags.
 */
#include "register/SupplementData.h"

#include "base/Cp1250.h"
#include "base/TextTools.h"
#include "register/InputChecks.h"
#include "store/sql/Database.h"

namespace fx {

QString kindLetter(SupplementKind kind) {
    return kind == SupplementKind::Electricity ? QStringLiteral("E") : QStringLiteral("T");
}

// Works on a copy, so the caller's text stays as typed. The CNP is only trimmed, while the other
// four texts are also put in capitals and folded, which lets differently typed forms compare
// equal.
SupplementData cleanedSupplement(SupplementData d) {
    for (QString* s : {&d.titular, &d.furnizor, &d.codClient, &d.pod})
        *s = cp1250::foldCommaBelow(cleanText(*s).toUpper());
    d.cnp = d.cnp.trimmed();
    return d;
}

std::optional<SupplementRefusal> supplementRefusal(SupplementKind kind, const SupplementData& typed) {
    const SupplementData d = cleanedSupplement(typed);
    if (d.titular.isEmpty())
        return SupplementRefusal{QStringLiteral("Lipseste Titularul de contract!"),
                                 QStringLiteral("Titular")};
    if (!isCnpCorrect(d.cnp))
        return SupplementRefusal{QStringLiteral("CNP incorect!"), QStringLiteral("CNP")};
    if (d.furnizor.isEmpty())
        return SupplementRefusal{QStringLiteral("Lipseste Furnizorul!"), QStringLiteral("Furnizor")};
    // A client code of 2 characters is refused for electricity but passes for thermal energy, as
    // does an empty one.
    if (kind == SupplementKind::Electricity && d.codClient.size() < 3)
        return SupplementRefusal{QStringLiteral("Lipseste Codul de Client!"), QStringLiteral("CodClient")};
    return std::nullopt;
}

std::optional<SupplementClash> supplementCodesInUse(sql::Database& db, int monthCode, qint64 exceptNrcrt,
                                                    SupplementKind kind, const SupplementData& typed) {
    const SupplementData d = cleanedSupplement(typed);
    const bool electricity = kind == SupplementKind::Electricity;
    // A POD left in the data of a thermal supplement is ignored.
    const bool byPod = electricity && !d.pod.isEmpty();
    // an empty client code (thermal energy may have none) is no code to compare
    const bool byClient = !d.codClient.isEmpty();
    // Without this return the last branch below would run and search by a POD that doesn't count.
    if (!byClient && !byPod) return std::nullopt;
    const QString furn = electricity ? QStringLiteral("FURNE") : QStringLiteral("FURNT");
    const QString code = electricity ? QStringLiteral("CODCLE") : QStringLiteral("CODCLT");
    QString condition;
    // The values must follow the order of the question marks in the query: month, exempt row,
    // supplier, then the codes added below.
    QVariantList params{monthCode, exceptNrcrt, d.furnizor};
    if (byClient && byPod) {
        // The brackets are needed because AND binds tighter than OR: without them an equal POD
        // would match in any month, with any supplier, even in the exempt row.
        condition = QStringLiteral("(") + code + QStringLiteral(" = ? OR PODE = ?)");
        params << d.codClient << d.pod;
    } else if (byClient) {
        condition = code + QStringLiteral(" = ?");
        params << d.codClient;
    } else {
        condition = QStringLiteral("PODE = ?");
        params << d.pod;
    }
    std::optional<SupplementClash> clash;
    // For thermal energy an empty text fills the place of PODE, so that five columns are read for
    // either kind.
    db.forEach(QStringLiteral("SELECT NR_CERE, DATACERE, SUBSEMN, ") + code +
                   (electricity ? QStringLiteral(", PODE") : QStringLiteral(", ''")) +
                   QStringLiteral(" FROM Cereri WHERE LUNACRT = ? AND NRCRT <> ? AND ") + furn +
                   QStringLiteral(" = ? AND ") + condition + QStringLiteral(" ORDER BY rowid LIMIT 1"),
               params, [&](const sql::Row& r) {
                   SupplementClash c;
                   c.nrCere = r.value(0).toLongLong();
                   c.dataCere = QDate::fromString(r.value(1).toString(), Qt::ISODate);
                   c.subsemn = r.value(2).toString();
                   // The OR doesn't tell which side matched, so both codes are compared again. A
                   // row with the typed client code but another POD gives sameClient true and
                   // samePod false.
                   c.sameClient = byClient && r.value(3).toString() == d.codClient;
                   c.samePod = byPod && r.value(4).toString() == d.pod;
                   clash = c;
                   return false;
               });
    return clash;
}

// Expects at least one flag set, since the flags supply the words after "Mai exista"; " si " is
// added only when both are.
QString supplementClashQuestion(const SupplementClash& c) {
    QString w;
    if (c.sameClient) w = QStringLiteral("acelasi Cod de client");
    if (c.samePod) {
        if (!w.isEmpty()) w += QStringLiteral(" si ");
        w += QStringLiteral("acelasi CLC (POD)");
    }
    return QStringLiteral("Mai exista ") + w + QStringLiteral("\r") + QStringLiteral("la Cererea ") +
           QString::number(c.nrCere) + u'/' + c.dataCere.toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral(" - ") + c.subsemn + QStringLiteral("!") + QStringLiteral("\r") +
           QStringLiteral("Continuam asa?");
}

} // namespace fx
