/*
 * Reads XML into a tree of elements and checks such a tree against a schema, which is itself read
 * through the same tree. XmlDocument::parse builds the tree, and XmlSchema::parse turns a schema's
 * tree into a Model of declared elements, attributes and types, throwing on constructs it does not
 * handle. After that, validate picks the root declaration and Model::check descends through
 * document and declarations side by side, gathering problems instead of stopping at the first.
 * Schemas obtained through carried are parsed once and kept for later calls, so the Model must
 * stay unchanged after parsing.
 */
#include "reports/XmlSchema.h"

#include "base/Error.h"
#include "store/ProgramFolders.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <map>

namespace fx {

namespace {

const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
constexpr int kDeepest = 64; // no export nests deeper; a file that does is not read further

// The reader must stand on a start tag. Its name and attributes are copied before the loop,
// because the next readNext replaces them. Returns true once the matching end tag is consumed;
// false means the whole reading has to stop.
bool readElement(QXmlStreamReader& r, XmlElement& e, int depth) {
    e.name = r.name().toString();
    e.nameSpace = r.namespaceUri().toString();
    e.line = r.lineNumber();
    for (const QXmlStreamAttribute& a : r.attributes()) {
        e.attributes.append({a.qualifiedName().toString(), a.value().toString()});
        e.attributeNamespaces.append(a.namespaceUri().toString());
    }
    // The root comes in with depth 1, so depth 64 is still read and 65 is not. Raising an error on
    // the reader, rather than only returning false, is what makes parse see hasError and mark the
    // document as not well formed.
    if (depth > kDeepest) {
        r.raiseError(QStringLiteral("too deep"));
        return false;
    }
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            e.children.append(XmlElement{});
            // The recursion appends only to the new child's own list, so the reference from last()
            // stays valid while it is being filled.
            if (!readElement(r, e.children.last(), depth + 1)) return false;
            break;
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::Characters:
            // One run of text may arrive as several tokens, for instance around a comment, so the
            // pieces are joined. Blank pieces, such as the indentation between tags, are dropped;
            // check relies on this when it treats any text as a problem.
            if (!r.isWhitespace()) e.text += r.text();
            break;
        default:
            break;
        }
    }
    // Reached when the input ends or breaks before this element's end tag.
    return false;
}

} // namespace

// Only attributes without a namespace are compared, and these carry no prefix, so the stored
// qualified name equals the plain name.
QString XmlElement::attribute(const QString& attributeName) const {
    for (qsizetype i = 0; i < attributes.size(); ++i)
        if (attributeNamespaces[i].isEmpty() && attributes[i].first == attributeName)
            return attributes[i].second;
    return {};
}

// Needed beside attribute() where being present matters whatever the value, as with fixed, or
// where an absent attribute must leave a default, as with minOccurs.
bool XmlElement::has(const QString& attributeName) const {
    for (qsizetype i = 0; i < attributes.size(); ++i)
        if (attributeNamespaces[i].isEmpty() && attributes[i].first == attributeName) return true;
    return false;
}

// The pointers lead into this element's own list, so they hold only while the element lives and
// its children are not changed. Namespaces are not compared.
QList<const XmlElement*> XmlElement::childrenNamed(const QString& childName) const {
    QList<const XmlElement*> found;
    for (const XmlElement& c : children)
        if (c.name == childName) found.append(&c);
    return found;
}

// Gives the first match by local name, whatever its namespace, or nullptr when there is none.
const XmlElement* XmlElement::child(const QString& childName) const {
    for (const XmlElement& c : children)
        if (c.name == childName) return &c;
    return nullptr;
}

// Does not throw on bad input: the caller has to look at wellFormed, since root may hold a
// half-read tree when it is false. Reading goes on after the root's end tag, so broken content
// behind it also counts.
XmlDocument XmlDocument::parse(const QByteArray& bytes) {
    XmlDocument doc;
    QXmlStreamReader r(bytes);
    bool rootRead = false;
    while (!r.atEnd() && !r.hasError()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartDocument) doc.declaredEncoding = r.documentEncoding().toString();
        if (token != QXmlStreamReader::StartElement) continue;
        if (rootRead) {
            r.raiseError(QStringLiteral("second root"));
            break;
        }
        rootRead = true;
        if (!readElement(r, doc.root, 1)) break;
    }
    // Input without any element, such as an empty file, may end without a root, hence the test of
    // rootRead as well as of the reader's error.
    doc.wellFormed = rootRead && !r.hasError();
    if (!doc.wellFormed)
        doc.error = {r.lineNumber(),
                     rootRead ? QStringLiteral("fisierul nu este un XML corect de la aceasta linie")
                              : QStringLiteral("fisierul nu este un XML")};
    return doc;
}

struct XmlSchema::Model {
    // A default-made SimpleType has no limits and takes any string; each facet read from the
    // schema narrows it. A length of -1 means the facet is not set, so that 0 remains a real
    // limit.
    struct SimpleType {
        QString documentation;
        QList<QRegularExpression> patterns; // any of them
        QStringList enumeration;            // any of them
        bool enumerated = false;
        int length = -1, minLength = -1, maxLength = -1;

        // The facets add up: lengths, enumeration and patterns must each be satisfied. Within the
        // enumeration or the patterns one match is enough.
        bool takes(const QString& v) const {
            if (length >= 0 && v.size() != length) return false;
            if (minLength >= 0 && v.size() < minLength) return false;
            if (maxLength >= 0 && v.size() > maxLength) return false;
            if (enumerated && !enumeration.contains(v)) return false;
            if (patterns.isEmpty()) return true;
            for (const QRegularExpression& p : patterns)
                if (p.match(v).hasMatch()) return true;
            return false;
        }
    };
    struct Attribute {
        QString name;
        std::shared_ptr<const SimpleType> type;
        bool required = false;
        bool fixed = false;
        QString fixedValue;
    };
    struct ComplexType;
    struct Element {
        QString name;
        int minOccurs = 1, maxOccurs = 1; // -1: unbounded
        std::shared_ptr<const ComplexType> type;
    };
    // The order of both lists is that of the schema, and check depends on it: positions in
    // attributes give the required order, positions in sequence the order of the children.
    struct ComplexType {
        QList<Element> sequence;
        QList<Attribute> attributes;
    };

    QString targetNamespace;
    bool qualified = false;
    QList<Element> roots;

    // reading the schema
    QHash<QString, const XmlElement*> namedSimple, namedComplex;
    // Types already built, by name, so that several references share one object.
    QHash<QString, std::shared_ptr<const SimpleType>> simpleDone;
    QHash<QString, std::shared_ptr<const ComplexType>> complexDone;

    // Ends the reading of the schema with the line of the construct. Passing over it silently
    // would let validate accept files that the schema forbids.
    [[noreturn]] static void unknown(const XmlElement& at, const QString& what) {
        throw Error(QStringLiteral("Schema foloseste %1 (linia %2), pe care programul nu il cunoaste.")
                        .arg(what)
                        .arg(at.line));
    }
    // Compares the resolved namespace, so the prefix that the schema gives its own tags does not
    // matter here.
    static bool isXsd(const XmlElement& e, const char* name) {
        return e.nameSpace == kXsd && e.name == QLatin1String(name);
    }
    std::shared_ptr<const SimpleType> simpleType(const XmlElement& node) {
        auto t = std::make_shared<SimpleType>();
        if (const XmlElement* a = node.child(QStringLiteral("annotation")))
            if (const XmlElement* d = a->child(QStringLiteral("documentation")))
                t->documentation = d->text.simplified();
        const XmlElement* restriction = node.child(QStringLiteral("restriction"));
        if (!restriction) unknown(node, QStringLiteral("un tip simplu fara restrictie"));
        // The base is compared as written, prefix included, so the schema has to bind xs to the
        // XML Schema namespace; a restriction of another named type is refused.
        if (restriction->attribute(QStringLiteral("base")) != QLatin1String("xs:string"))
            unknown(*restriction,
                    QStringLiteral("tipul de baza ") + restriction->attribute(QStringLiteral("base")));
        for (const XmlElement& f : restriction->children) {
            const QString value = f.attribute(QStringLiteral("value"));
            if (isXsd(f, "pattern")) {
                // Anchoring makes the pattern cover the whole value: [0-9]{3} takes "123" but not
                // "1234", which an unanchored search would accept.
                QRegularExpression re(QRegularExpression::anchoredPattern(value));
                if (!re.isValid()) unknown(f, QStringLiteral("tiparul ") + value);
                t->patterns.append(re);
            } else if (isXsd(f, "enumeration")) {
                t->enumerated = true;
                t->enumeration.append(value);
            } else if (isXsd(f, "length")) {
                t->length = value.toInt();
            } else if (isXsd(f, "minLength")) {
                t->minLength = value.toInt();
            } else if (isXsd(f, "maxLength")) {
                t->maxLength = value.toInt();
            } else if (!isXsd(f, "annotation")) {
                unknown(f, QStringLiteral("restrictia ") + f.name);
            }
        }
        return t;
    }

    std::shared_ptr<const SimpleType> simpleTypeNamed(const XmlElement& at, const QString& name) {
        if (name == QLatin1String("xs:string")) {
            // One unrestricted type shared by all plain strings; being const, it can be handed out
            // freely.
            static const auto any = std::make_shared<const SimpleType>();
            return any;
        }
        if (const auto done = simpleDone.constFind(name); done != simpleDone.constEnd()) return *done;
        // The map is keyed by the bare name, while the reference is looked up as written, so a
        // reference with a prefix is not found and is refused.
        const XmlElement* node = namedSimple.value(name);
        if (!node) unknown(at, QStringLiteral("tipul ") + name);
        return simpleDone[name] = simpleType(*node);
    }

    // A simpleType written inside the attribute wins over a type reference, and with neither the
    // value may be any string. Either way type is set, which check relies on when it calls takes.
    Attribute attribute(const XmlElement& node) {
        Attribute a;
        a.name = node.attribute(QStringLiteral("name"));
        a.required = node.attribute(QStringLiteral("use")) == QLatin1String("required");
        a.fixed = node.has(QStringLiteral("fixed"));
        a.fixedValue = node.attribute(QStringLiteral("fixed"));
        if (const XmlElement* inline_ = node.child(QStringLiteral("simpleType")))
            a.type = simpleType(*inline_);
        else
            a.type = simpleTypeNamed(node, node.has(QStringLiteral("type"))
                                               ? node.attribute(QStringLiteral("type"))
                                               : QStringLiteral("xs:string"));
        return a;
    }

    // Builds attributes and children in schema order and recurses through element() for nested
    // declarations. Anything in a sequence other than an element or an annotation is refused.
    std::shared_ptr<const ComplexType> complexType(const XmlElement& node) {
        auto t = std::make_shared<ComplexType>();
        for (const XmlElement& c : node.children) {
            if (isXsd(c, "sequence")) {
                for (const XmlElement& e : c.children)
                    if (isXsd(e, "element"))
                        t->sequence.append(element(e));
                    else if (!isXsd(e, "annotation"))
                        unknown(e, e.name + QStringLiteral(" intr-o secventa"));
            } else if (isXsd(c, "attribute")) {
                t->attributes.append(attribute(c));
            } else if (!isXsd(c, "annotation")) {
                unknown(c, c.name + QStringLiteral(" intr-un tip complex"));
            }
        }
        return t;
    }

    // Counts default to 1 when not written. The type must be complex, inline or named: a reference
    // such as xs:string is not among the complex types and is refused.
    Element element(const XmlElement& node) {
        Element e;
        e.name = node.attribute(QStringLiteral("name"));
        if (node.has(QStringLiteral("minOccurs")))
            e.minOccurs = node.attribute(QStringLiteral("minOccurs")).toInt();
        if (node.has(QStringLiteral("maxOccurs"))) {
            const QString max = node.attribute(QStringLiteral("maxOccurs"));
            e.maxOccurs = max == QLatin1String("unbounded") ? -1 : max.toInt();
        }
        if (const XmlElement* inline_ = node.child(QStringLiteral("complexType"))) {
            e.type = complexType(*inline_);
        } else {
            const QString name = node.attribute(QStringLiteral("type"));
            if (const auto done = complexDone.constFind(name); done != complexDone.constEnd()) {
                e.type = *done;
            } else {
                const XmlElement* named = namedComplex.value(name);
                if (!named) unknown(node, QStringLiteral("tipul ") + name);
                // Building this type may add other types to complexDone. The right side of the
                // assignment is evaluated first, so the entry is looked up only afterwards; a
                // reference taken beforehand could be left dangling when the hash grows.
                e.type = complexDone[name] = complexType(*named);
            }
        }
        return e;
    }

    XmlDocument document; // the schema itself, which the named types point into

    // validating a document
    QString namespaceOf(bool top) const { return top || qualified ? targetNamespace : QString(); }

    // The text completes the sentence "trebuie sa fie ...", so the documentation in a schema has
    // to read as its ending.
    static QString rule(const SimpleType& t) {
        return t.documentation.isEmpty() ? QStringLiteral("de alta forma") : t.documentation;
    }

    // The caller has already matched the element to decl by name; its namespace is the caller's
    // check too. Problems are added to out and the check goes on, so the clerk gets them together.
    void check(const XmlElement& e, const Element& decl, QList<XmlProblem>& out) const {
        const ComplexType& type = *decl.type;
        auto problem = [&](const QString& text) { out.append({e.line, text}); };
        // attributes: declared, in the declared order, with their values
        int last = -1;
        bool orderTold = false;
        QList<bool> seen(type.attributes.size(), false);
        for (qsizetype i = 0; i < e.attributes.size(); ++i) {
            const QString& ns = e.attributeNamespaces[i];
            const auto& [name, value] = e.attributes[i];
            // Attributes such as xsi:schemaLocation address the validator and need no declaration;
            // they do not count for the order either.
            if (ns == kXsi) continue;
            int k = -1;
            // An attribute with a namespace skips the search and stays at -1, so it is told as not
            // allowed even when its local name is declared.
            for (int j = 0; j < type.attributes.size() && ns.isEmpty(); ++j)
                if (type.attributes[j].name == name) k = j;
            if (k < 0) {
                problem(QStringLiteral("elementul %1 nu are voie sa aiba atributul %2").arg(e.name, name));
                continue;
            }
            seen[k] = true;
            const Attribute& a = type.attributes[k];
            // With A, B, C declared and A, C, B written, k runs 0, 2, 1: at B it falls below last
            // = 2, and the text says B belongs before C. Only the first such case of an element is
            // told, as one misplaced attribute can put several others out of order.
            if (k < last && !orderTold) {
                problem(
                    QStringLiteral("atributele elementului %1 nu sunt in ordinea ceruta: %2 trebuie scris "
                                   "inaintea lui %3")
                        .arg(e.name, name, type.attributes[last].name));
                orderTold = true;
            }
            last = std::max(last, k);
            // A fixed value is compared exactly and its type is then not consulted, so one wrong
            // value gives one message.
            if (a.fixed && value != a.fixedValue)
                problem(QStringLiteral(
                            "atributul %1 al elementului %2 are valoarea \"%3\"; trebuie sa fie \"%4\"")
                            .arg(name, e.name, value, a.fixedValue));
            else if (!a.fixed && !a.type->takes(value))
                problem(
                    QStringLiteral("atributul %1 al elementului %2 are valoarea \"%3\"; trebuie sa fie %4")
                        .arg(name, e.name, value, rule(*a.type)));
        }
        for (int j = 0; j < type.attributes.size(); ++j)
            if (type.attributes[j].required && !seen[j])
                problem(QStringLiteral("elementului %1 ii lipseste atributul %2")
                            .arg(e.name, type.attributes[j].name));
        if (!e.text.isEmpty())
            problem(QStringLiteral("elementul %1 nu are voie sa contina text").arg(e.name));

        // children: the sequence, each element as many times as it may come
        const QString ns = namespaceOf(false);
        // at is the declaration in the sequence now being filled, and count is how many children
        // have matched it so far.
        int at = 0, count = 0;
        // Closes the declaration at position at and moves to the next. Too few occurrences give
        // one message, however many are missing.
        auto leave = [&](qint64 line) {
            const Element& d = type.sequence[at];
            if (count < d.minOccurs)
                out.append(
                    {line, QStringLiteral("elementului %1 ii lipseste elementul %2").arg(e.name, d.name)});
            ++at;
            count = 0;
        };
        // Matching only looks forward from at. With A, B, C each required once and children A, C,
        // the child C gives match 2: A is closed as complete, B is told as missing at C's line,
        // and C is counted. A further A after that finds no match and is told as not allowed here.
        for (const XmlElement& c : e.children) {
            int match = at;
            while (match < type.sequence.size() && type.sequence[match].name != c.name)
                ++match;
            if (match >= type.sequence.size()) {
                // not one of the elements still to come: told, and the sequence waits where it was
                out.append(
                    {c.line, QStringLiteral("elementul %1 nu are voie aici, in %2").arg(c.name, e.name)});
                continue;
            }
            while (at < match)
                leave(c.line);
            const Element& d = type.sequence[at];
            ++count;
            // Testing for exactly one too many tells the excess once: with a limit of 2 and five
            // children, only the third gives a message. An unbounded count is -1 and is skipped.
            if (d.maxOccurs >= 0 && count == d.maxOccurs + 1)
                out.append({c.line, QStringLiteral("elementul %1 apare in %2 de mai mult de %3 ori")
                                        .arg(c.name, e.name)
                                        .arg(d.maxOccurs)});
            // Children are matched by local name and the namespace is checked apart, so a wrong
            // namespace does not also show up as a missing element, and the child's content is
            // still checked.
            if (c.nameSpace != ns)
                out.append({c.line, QStringLiteral("elementul %1 nu are spatiul de nume cerut").arg(c.name)});
            check(c, d, out);
        }
        // Declarations still open after the last child are closed at the parent's line, as no
        // later child can mark the place.
        while (at < type.sequence.size())
            leave(e.line);
    }
};

// These members are defined here because unique_ptr needs the complete Model to destroy it, and
// the header only declares it. A moved-from schema has no Model and may only be assigned to or
// destroyed.
XmlSchema::XmlSchema() : model_(std::make_unique<Model>()) {}
XmlSchema::XmlSchema(XmlSchema&&) noexcept = default;
XmlSchema& XmlSchema::operator=(XmlSchema&&) noexcept = default;
XmlSchema::~XmlSchema() = default;

const QString& XmlSchema::targetNamespace() const {
    return model_->targetNamespace;
}

XmlSchema XmlSchema::parse(const QByteArray& xsd) {
    XmlSchema s;
    Model& m = *s.model_;
    // Must come before the named types are collected, since those are pointers into this tree.
    // They survive a move of the XmlSchema, because the Model itself stays in place on the heap.
    m.document = XmlDocument::parse(xsd);
    if (!m.document.wellFormed || !Model::isXsd(m.document.root, "schema"))
        throw Error(QStringLiteral("Schema nu este o schema XML."));
    const XmlElement& root = m.document.root;
    m.targetNamespace = root.attribute(QStringLiteral("targetNamespace"));
    m.qualified = root.attribute(QStringLiteral("elementFormDefault")) == QLatin1String("qualified");
    // Named types are collected in a first pass, so an element may refer to a type declared
    // further down. They are built only when an element reaches them.
    for (const XmlElement& c : root.children) {
        if (Model::isXsd(c, "simpleType")) m.namedSimple.insert(c.attribute(QStringLiteral("name")), &c);
        if (Model::isXsd(c, "complexType")) m.namedComplex.insert(c.attribute(QStringLiteral("name")), &c);
    }
    for (const XmlElement& c : root.children)
        if (Model::isXsd(c, "element")) m.roots.append(m.element(c));
    if (m.roots.isEmpty()) throw Error(QStringLiteral("Schema nu declara niciun element."));
    return s;
}

// The lock is held through the parsing, so threads asking for the same schema do not parse it
// twice. A failure throws before anything is stored, and the next call tries again.
const XmlSchema& XmlSchema::carried(const QString& name) {
    static QMutex lock;
    static std::map<QString, XmlSchema> schemas;
    const QMutexLocker held(&lock);
    auto it = schemas.find(name);
    if (it == schemas.end()) {
        const QByteArray bytes = resourceBytes(QStringLiteral("SCHEMA"), name);
        if (bytes.isEmpty())
            throw Error(QStringLiteral("Programul nu are schema ") + name + QLatin1Char('.'));
        // References into a std::map stay valid when other entries are added, so the returned
        // schema can be used after the lock is released.
        it = schemas.emplace(name, parse(bytes)).first;
    }
    return it->second;
}

// Takes the first root declaration with the same local name. A wrong namespace is told and the
// content still checked, but an unknown root gives a single problem, as there is no declaration to
// check its content against.
QList<XmlProblem> XmlSchema::validate(const XmlDocument& document) const {
    QList<XmlProblem> out;
    const XmlElement& e = document.root;
    for (const Model::Element& root : model_->roots) {
        if (root.name != e.name) continue;
        if (e.nameSpace != model_->namespaceOf(true))
            out.append({e.line, QStringLiteral("elementul %1 nu are spatiul de nume cerut \"%2\"")
                                    .arg(e.name, model_->targetNamespace)});
        model_->check(e, root, out);
        return out;
    }
    out.append(
        {e.line, QStringLiteral("elementul %1 nu este cel cerut la inceputul fisierului").arg(e.name)});
    return out;
}

} // namespace fx
