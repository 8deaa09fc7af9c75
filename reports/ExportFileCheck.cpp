/*
 * Decides from the raw bytes whether a file is an ANPIS or an F2201 export and lists what is wrong
 * in it, with line numbers. The checks go from coarse to fine: encoding, root element, well-formed
 * XML, the schema, then the rules that compare values with each other. A failure that makes the
 * later stages meaningless ends the check early. Schema problems and rule problems share one list,
 * carry the same prefix naming the application or person, and are sorted by line at the end.
 */
#include "reports/ExportFileCheck.h"

#include "base/Error.h"
#include "base/TextTools.h"
#include "register/InputChecks.h"
#include "reports/F2201Export.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace fx {

namespace {

// The F2201 rules run only for a root in this namespace; the root's name alone is enough to choose
// the kind and the schema.
const QString kF2201Namespace = QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1");

// Where the bytes stop being UTF-8 (a letter written in another code page), or -1.
qsizetype firstBadUtf8(const QByteArray& b) {
    const auto* s = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = s[i];
        int more = 0;
        // least is the smallest code point that needs this many bytes. It exposes overlong forms:
        // C0 80 decodes to 0, below 0x80, and is refused.
        char32_t cp = 0, least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, cp = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, cp = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, cp = c & 0x07, least = 0x10000;
        } else {
            return i;
        }
        for (int k = 1; k <= more; ++k) {
            // The bound is tested before the byte is read, so a sequence cut off by the end of the
            // data is reported at its lead byte. A Windows-1250 letter E3 followed by a plain "r"
            // also stops here, as "r" is no continuation byte.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) return i;
            // Each continuation byte adds six bits: C4 83 gives (4 << 6) | 3 = 0x103.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Also refuses values past the end of Unicode and the surrogate range, which UTF-8 may not
        // encode.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += more + 1;
    }
    return -1;
}

qint64 lineAt(const QByteArray& b, qsizetype offset) {
    return qint64(QByteArrayView(b.constData(), offset).count('\n')) + 1;
}

// The encoding named by the XML declaration at the start of the file; empty when it names none.
QString declaredEncoding(const QByteArray& bytes) {
    QByteArray head = bytes.left(200);
    // The byte order mark comes before the declaration and would make the "<?xml" test fail.
    if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
    if (!head.startsWith("<?xml")) return {};
    head = head.left(head.indexOf("?>"));
    static const QRegularExpression named(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    return named.match(QString::fromLatin1(head)).captured(1);
}

// An empty date passes here. Otherwise the day must exist in the calendar, so "31.02.2024" fails
// although its shape is right.
bool realDate(const QString& text) {
    return text.isEmpty() || QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid();
}

// A number of the file as the exports write it; nullopt when it is empty or no number.
std::optional<double> number(const QString& text) {
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Appends to the caller's list by reference, so that list must outlive the object. The public
// methods set who_ before checking an application or person, and the private helpers rely on it
// for the prefix of every problem they add.
class Rules {
public:
    explicit Rules(QList<XmlProblem>& out) : out_(out) {}

    void anpis(const XmlElement& root) {
        const QList<const XmlElement*> apps = root.childrenNamed(QStringLiteral("cereri"));
        // Compared as text, so "03" for three applications is reported too.
        if (root.attribute(QStringLiteral("nrCereri")) != QString::number(apps.size()))
            add(root, QStringLiteral("nrCereri spune %1 cereri, fisierul are %2")
                          .arg(root.attribute(QStringLiteral("nrCereri")))
                          .arg(apps.size()));
        const QDate month = QDate::fromString(QStringLiteral("01.") + root.attribute(QStringLiteral("luna")) +
                                                  QLatin1Char('.') + root.attribute(QStringLiteral("anul")),
                                              QStringLiteral("dd.MM.yyyy"));
        // January gives "12". When luna and anul make no valid month this stays empty, and the
        // lunav check below is skipped.
        const QString monthBefore =
            month.isValid() ? month.addMonths(-1).toString(QStringLiteral("MM")) : QString();
        QHash<QString, QList<const XmlElement*>> byApplicant;
        for (qsizetype i = 0; i < apps.size(); ++i) {
            const XmlElement& a = *apps[i];
            // The two-argument arg() fills both places in one pass, so a "%1" inside a name is not
            // taken for a placeholder.
            who_ = QStringLiteral("cererea nr. %1 (%2): ")
                       .arg(a.attribute(QStringLiteral("nrinreg")), a.attribute(QStringLiteral("titcont")));
            // idCerere must run 1, 2, 3 in file order, without gaps.
            if (a.attribute(QStringLiteral("idCerere")) != QString::number(i + 1))
                add(a, QStringLiteral("idCerere este %1 in loc de %2")
                           .arg(a.attribute(QStringLiteral("idCerere")))
                           .arg(i + 1));
            dates(a, {QStringLiteral("datareg"), QStringLiteral("datacer")});
            if (a.attribute(QStringLiteral("datacer")) != a.attribute(QStringLiteral("datareg")))
                add(a, QStringLiteral("datacer difera de datareg"));
            const QString applicant = a.attribute(QStringLiteral("cnpt"));
            code(a, applicant, QStringLiteral("al solicitantului"));
            if (!applicant.trimmed().isEmpty()) byApplicant[applicant].append(&a);
            const XmlElement* approved = a.child(QStringLiteral("cereriAprb"));
            // Without an approved part or a member count there is nothing to compare. Otherwise
            // nrcop 2 and nrmaj 2 against nrmembri 5 is reported as 4 versus 5.
            if (approved && !approved->attribute(QStringLiteral("nrmembri")).isEmpty()) {
                const qint64 members = approved->attribute(QStringLiteral("nrmembri")).toLongLong();
                const qint64 sum = a.attribute(QStringLiteral("nrcop")).toLongLong() +
                                   a.attribute(QStringLiteral("nrmaj")).toLongLong();
                if (sum != members)
                    add(a, QStringLiteral("nrcop + nrmaj fac %1, nrmembri spune %2").arg(sum).arg(members));
            }
            rights(a, applicant);
            persons(a);
            if (const XmlElement* v = a.child(QStringLiteral("venituri"))) {
                if (v->attribute(QStringLiteral("lunav")) != monthBefore && month.isValid())
                    add(*v, QStringLiteral("lunav este %1, luna dinaintea lunii fisierului este %2")
                                .arg(v->attribute(QStringLiteral("lunav")), monthBefore));
                // The income of cereriAprb is the reference for vt and, where venituriC exists,
                // for sumav. All are compared as text, so "100" and "100.00" differ.
                const QString income = approved ? approved->attribute(QStringLiteral("vt")) : QString();
                const XmlElement* c = v->child(QStringLiteral("venituriC"));
                if (v->attribute(QStringLiteral("vt")) != income ||
                    (c && c->attribute(QStringLiteral("sumav")) != income))
                    add(*v,
                        QStringLiteral("venitul din venituri difera de cel din cereriAprb (%1)").arg(income));
            }
        }
        // The duplicate messages name their applications themselves, so the last application's
        // prefix must not stay in front of them.
        who_.clear();
        // The hash gives the codes in no fixed order; the final sort by line puts these problems
        // in their place.
        for (const auto& [cnp, list] : byApplicant.asKeyValueRange()) {
            if (list.size() < 2) continue;
            QStringList numbers;
            for (const XmlElement* a : list)
                numbers << a->attribute(QStringLiteral("nrinreg"));
            // One problem per repeated code, placed at the second application that uses it and
            // listing the numbers of all of them.
            add(*list[1], QStringLiteral("acelasi CNP %1 este solicitant la cererile nr. %2")
                              .arg(cnp, numbers.join(QStringLiteral(", "))));
        }
    }

    void f2201(const XmlElement& root) {
        // Twelve digits, year to minute: "202402301200" fails because 30 February does not exist.
        const QDateTime made = QDateTime::fromString(root.attribute(QStringLiteral("Data_creare_mesaj")),
                                                     QStringLiteral("yyyyMMddHHmm"));
        if (!made.isValid())
            add(root, QStringLiteral("Data_creare_mesaj \"%1\" nu este o data si o ora care exista")
                          .arg(root.attribute(QStringLiteral("Data_creare_mesaj"))));
        for (const XmlElement* p : root.childrenNamed(QStringLiteral("persoane"))) {
            const QString cnp = p->attribute(QStringLiteral("cif"));
            who_ = QStringLiteral("persoana %1 (dosarul nr. %2): ")
                       .arg(cnp, p->attribute(QStringLiteral("nr_dosar")));
            dates(*p, {QStringLiteral("data_dosar")});
            if (!isCnpCorrect(cnp)) add(*p, QStringLiteral("CNP-ul este gresit"));
            // Age is measured on the day the file was made, so without a valid creation date the
            // test is left out.
            if (made.isValid() && !isF2201Adult(cnp, made.date()))
                add(*p, QStringLiteral("nu era majora la data fisierului, %1")
                            .arg(made.date().toString(QStringLiteral("dd.MM.yyyy"))));
        }
        who_.clear();
    }

private:
    // who_ is empty for problems of the file as a whole, which then keep their bare text.
    void add(const XmlElement& at, const QString& text) { out_.append({at.line, who_ + text}); }

    void dates(const XmlElement& e, const QStringList& names) {
        for (const QString& n : names)
            if (!realDate(e.attribute(n)))
                add(e, QStringLiteral("%1 \"%2\" nu este o data care exista").arg(n, e.attribute(n)));
    }

    void code(const XmlElement& e, const QString& cnp, const QString& whose) {
        if (cnp.trimmed().isEmpty())
            add(e, QStringLiteral("CNP necompletat ") + whose);
        else if (!isCnpCorrect(cnp))
            add(e, QStringLiteral("CNP gresit %1: %2").arg(whose, cnp));
    }

    // An application without drepturi passes. The holder of the aid must be the applicant,
    // compared as exact text.
    void rights(const XmlElement& a, const QString& applicant) {
        const XmlElement* r = a.child(QStringLiteral("drepturi"));
        if (!r) return;
        if (const XmlElement* ai = r->child(QStringLiteral("drepturiAI"))) {
            dates(*ai, {QStringLiteral("datadisp")});
            if (ai->attribute(QStringLiteral("cnpctr")) != applicant)
                add(*ai, QStringLiteral("titularul ajutorului (cnpctr) difera de solicitant"));
        }
        static const QStringList kinds{QStringLiteral("lemne"), QStringLiteral("electric"),
                                       QStringLiteral("gaz"), QStringLiteral("termica")};
        // Holds the highest position in kinds met so far. For lemne, gaz, electric the positions
        // are 0, 2, 1: the 1 is not above 2, so electric is reported. A second gaz fails in the
        // same way, as 2 is not above 2.
        int last = -1;
        for (const XmlElement* s : r->childrenNamed(QStringLiteral("drepturiSup"))) {
            const QString kind = s->attribute(QStringLiteral("tipaj"));
            const int k = int(kinds.indexOf(kind));
            dates(*s, {QStringLiteral("datadisp")});
            if (k >= 0 && k <= last)
                add(*s,
                    QStringLiteral("suplimentul %1 este scris de doua ori sau dupa unul care vine dupa el "
                                   "(ordinea este lemne, electric, gaz, termica)")
                        .arg(kind));
            // max keeps the highest position after a misplaced kind, and an unknown kind (-1)
            // neither changes it nor is reported here.
            last = std::max(last, k);
            const QString holder = s->attribute(QStringLiteral("cnpctr"));
            // Only lemne is tied to the applicant. The other three may have a holder of their own,
            // whose code just has to be correct; k > 0 leaves out both lemne and unknown kinds.
            if (kind == QLatin1String("lemne") && holder != applicant)
                add(*s, QStringLiteral("titularul suplimentului lemne difera de solicitant"));
            else if (k > 0)
                code(*s, holder, QStringLiteral("la suplimentul ") + kind);
        }
    }

    // Checks the household against its own totals: the number of persons, the sum of their
    // incomes, and the presence of a "Titular".
    void persons(const XmlElement& a) {
        const XmlElement* p = a.child(QStringLiteral("persoane"));
        if (!p) return;
        const QList<const XmlElement*> members = p->childrenNamed(QStringLiteral("persoaneM"));
        if (p->attribute(QStringLiteral("nrpersoane")) != QString::number(members.size()))
            add(*p, QStringLiteral("nrpersoane spune %1, sunt %2 persoane")
                        .arg(p->attribute(QStringLiteral("nrpersoane")))
                        .arg(members.size()));
        qint64 income = 0;
        bool titular = false;
        for (const XmlElement* m : members) {
            // Each income is rounded before it is added, so 100.5 twice gives 202, not 201. An
            // empty or unreadable income counts as 0.
            income += qint64(roundHalfUp(number(m->attribute(QStringLiteral("venit"))).value_or(0)));
            code(*m, m->attribute(QStringLiteral("cnp")),
                 QStringLiteral("la membrul ") + (m->attribute(QStringLiteral("nume")) + QLatin1Char(' ') +
                                                  m->attribute(QStringLiteral("prenume")))
                                                     .trimmed());
            const bool applicant = m->attribute(QStringLiteral("reltit")) == QLatin1String("Titular");
            titular = titular || applicant;
            // Two flags are needed because having just one of the two attributes is wrong for
            // everyone: the titular must have both, the others neither.
            const bool status = m->has(QStringLiteral("stareciv")) && m->has(QStringLiteral("sprof"));
            const bool none = !m->has(QStringLiteral("stareciv")) && !m->has(QStringLiteral("sprof"));
            if (applicant && !status)
                add(*m, QStringLiteral("titularul nu are stareciv si sprof"));
            else if (!applicant && !none)
                add(*m, QStringLiteral("doar titularul are stareciv si sprof"));
        }
        // An empty list does not get this message as well; its count is checked above.
        if (!members.isEmpty() && !titular) add(*p, QStringLiteral("nu are membrul Titular"));
        // The sum is a whole number compared as text, so "202.00" does not match 202.
        if (p->attribute(QStringLiteral("venitpers")) != QString::number(income))
            add(*p, QStringLiteral("venitpers spune %1, veniturile persoanelor fac %2")
                        .arg(p->attribute(QStringLiteral("venitpers")))
                        .arg(income));
    }

    QList<XmlProblem>& out_;
    QString who_; // the application or person a problem belongs to
};

// A problem the schema found inside an application (a person of F2201) names it, as the rules do.
void nameTheirOwners(const XmlElement& root, QList<XmlProblem>& problems) {
    struct Owner {
        qint64 from;
        QString who;
    };
    // Filled in document order, so the starting lines ascend, which the search below depends on.
    QList<Owner> owners;
    for (const XmlElement& e : root.children) {
        if (e.name == QLatin1String("cereri"))
            owners.append({e.line, QStringLiteral("cererea nr. %1 (%2): ")
                                       .arg(e.attribute(QStringLiteral("nrinreg")),
                                            e.attribute(QStringLiteral("titcont")))});
        else if (e.name == QLatin1String("persoane"))
            owners.append({e.line, QStringLiteral("persoana %1 (dosarul nr. %2): ")
                                       .arg(e.attribute(QStringLiteral("cif")),
                                            e.attribute(QStringLiteral("nr_dosar")))});
    }
    for (XmlProblem& p : problems) {
        const Owner* owner = nullptr;
        for (const Owner& o : owners)
            if (o.from <= p.line) owner = &o;
        if (owner) p.text = owner->who + p.text;
    }
}

} // namespace

QString ExportFileCheck::kindText() const {
    switch (kind) {
    case Kind::Anpis:
        return QStringLiteral("fisierul ANPIS");
    case Kind::F2201:
        return QStringLiteral("un fisier F2201");
    default:
        return {};
    }
}

// An unknown kind comes back with a reason and no problems; a recognised kind comes back with its
// problems, and an empty list means that no check found anything.
ExportFileCheck checkExportBytes(const QByteArray& bytes) {
    ExportFileCheck c;
    const qsizetype bad = firstBadUtf8(bytes);
    const QString encoding = declaredEncoding(bytes);
    // a file in another code page is still told apart by its first element
    QByteArray readable = bytes;
    if (bad >= 0) {
        // Each pass turns one offending byte into "?", which is valid by itself, so the loop ends
        // when no bad byte is left. Only the copy changes; bytes keeps the original for the line
        // number.
        for (qsizetype i = bad; (i = firstBadUtf8(readable)) >= 0;)
            readable[i] = '?';
        // The copy is now valid UTF-8, so its declaration must say so too, or the parser could
        // decode it by the old name. Both quote styles are covered.
        readable.replace(QByteArray("encoding=\"") + encoding.toLatin1() + '"', "encoding=\"UTF-8\"");
        readable.replace(QByteArray("encoding='") + encoding.toLatin1() + '\'', "encoding='UTF-8'");
    }
    const XmlDocument doc = XmlDocument::parse(readable);
    const XmlElement& root = doc.root;
    // A missing root name means that not even a first element was read. A file that breaks further
    // down still has its root here and is handled by the wellFormed test.
    if (root.name.isEmpty()) {
        c.kind = ExportFileCheck::Kind::Unknown;
        c.reason = QStringLiteral("nu este un fisier XML");
        return c;
    }
    if (root.name == QLatin1String("date") && root.nameSpace.isEmpty())
        c.kind = ExportFileCheck::Kind::Anpis;
    else if (root.name == QLatin1String("F2201"))
        c.kind = ExportFileCheck::Kind::F2201;
    else {
        c.kind = ExportFileCheck::Kind::Unknown;
        c.reason =
            QStringLiteral("nu este nici fisierul ANPIS, nici un fisier F2201 (incepe cu elementul %1)")
                .arg(root.name);
        return c;
    }
    // This does not end the check: a file that declares another encoding but holds valid UTF-8 is
    // still examined in full. The comparison ignores case, so "utf-8" passes.
    if (encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
        c.problems.append(
            {1, encoding.isEmpty()
                    ? QStringLiteral("declaratia XML nu spune encoding=\"UTF-8\"")
                    : QStringLiteral("fisierul spune ca este scris in %1, nu in UTF-8").arg(encoding)});
    if (bad >= 0) {
        c.problems.append({lineAt(bytes, bad),
                           QStringLiteral("fisierul nu este scris in UTF-8: de aici are litere scrise altfel "
                                          "(de exemplu in codul Windows-1250)")});
        return c; // what follows cannot be read as the agency would read it
    }
    // Schema and rules need the complete tree, so a file that breaks off gets the parser's error
    // and nothing after it.
    if (!doc.wellFormed) {
        c.problems.append(doc.error);
        return c;
    }
    QList<XmlProblem> schema =
        XmlSchema::carried(c.kind == ExportFileCheck::Kind::Anpis ? QStringLiteral("ANPIS.xsd")
                                                                  : QStringLiteral("F2201.xsd"))
            .validate(doc);
    // Must run before the schema problems join the list and before the rules add theirs, which
    // already carry a prefix; later it would name the owner twice.
    nameTheirOwners(root, schema);
    c.problems += schema;
    Rules rules(c.problems);
    if (c.kind == ExportFileCheck::Kind::Anpis)
        rules.anpis(root);
    else if (root.nameSpace == kF2201Namespace)
        rules.f2201(root);
    // The rules add problems out of line order, for instance the repeated applicant codes after
    // all applications. The sort is stable, so on one line the encoding comes before the schema
    // and the schema before the rules.
    std::stable_sort(c.problems.begin(), c.problems.end(),
                     [](const XmlProblem& a, const XmlProblem& b) { return a.line < b.line; });
    return c;
}

// A file that cannot be opened gets only a reason; no check has run on it, so its empty problem
// list says nothing about its content.
ExportFileCheck checkExportFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ExportFileCheck c;
        c.reason = QStringLiteral("nu poate fi citit");
        return c;
    }
    return checkExportBytes(f.readAll());
}

} // namespace fx
