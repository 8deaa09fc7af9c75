#pragma once
// The check of an export file against the program's own schema of it (resources/schemas), as an XML
// validator makes it, told in the clerk's words with the line of each problem. The schemas use a
// small part of W3C XML Schema, and this is that part: a target namespace; elements in a sequence
// with their counts (minOccurs, maxOccurs); attributes with their type, use and fixed value;
// simple types that restrict a string by patterns, enumerations and lengths, described to the
// clerk by their documentation. A validator refuses the same files (the tests hold the two side by
// side). Beyond what a validator checks it tells the attributes written out of the order in which
// the schema declares them, the order the files must keep.
//
//   const XmlDocument doc = XmlDocument::parse(bytes);
//   for (const XmlProblem& p : XmlSchema::carried("ANPIS.xsd").validate(doc)) ...

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace fx {

struct XmlProblem {
    qint64 line = 0; // of the element concerned; 0 for the whole file
    QString text;

    bool operator==(const XmlProblem&) const = default;
};

// An XML document read whole: its elements with their attributes in the order written.
struct XmlElement {
    QString name;                              // local name
    QString nameSpace;                         // namespace URI, empty for none
    QList<QPair<QString, QString>> attributes; // qualified name, value; namespace declarations left out
    QStringList attributeNamespaces;           // the namespace URI of each attribute, in the same order
    QList<XmlElement> children;
    QString text; // its own text between its tags, when there is more than blanks
    qint64 line = 0;

    // The value of an attribute without a namespace; null when it is not there.
    QString attribute(const QString& attributeName) const;
    bool has(const QString& attributeName) const;
    // The children of that name, in order.
    QList<const XmlElement*> childrenNamed(const QString& childName) const;
    const XmlElement* child(const QString& childName) const;
};

struct XmlDocument {
    XmlElement root;
    bool wellFormed = false;
    QString declaredEncoding; // of the XML declaration; empty when it names none
    XmlProblem error;         // when not well formed: where the reading stopped

    static XmlDocument parse(const QByteArray& bytes);
};

class XmlSchema {
public:
    // The schema written in xsd; throws fx::Error when it uses what this reader does not know.
    static XmlSchema parse(const QByteArray& xsd);
    // The schema the program carries as resources/schemas/<name>.
    static const XmlSchema& carried(const QString& name);

    // Every problem of a well-formed document against the schema; none when it is valid.
    QList<XmlProblem> validate(const XmlDocument& document) const;

    const QString& targetNamespace() const;

    XmlSchema(XmlSchema&&) noexcept;
    XmlSchema& operator=(XmlSchema&&) noexcept;
    ~XmlSchema();

private:
    struct Model;
    XmlSchema();
    std::unique_ptr<Model> model_;
};

} // namespace fx
