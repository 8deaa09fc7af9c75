#pragma once
// The writer of the XML files for the agencies: elements with attributes only, indented by two
// spaces, appended as UTF-8 to one buffer. It writes byte for byte what QXmlStreamWriter with
// auto-formatting (indent 2) writes for the same calls, at a fraction of its cost per attribute
// (no device, no encoder, no QString per value):
//   - a start tag begins on a new line indented by its depth; an element closed without children
//     ends in "/>", otherwise its end tag is on a line of its own; endDocument() closes what is
//     open and ends the file with a line break;
//   - in values, & < > " become entities, tab, line feed and carriage return &#9; &#10; &#13;,
//     everything else is kept as it is;
//   - the characters XML 1.0 does not allow are left out of values, as xmlText() leaves them out.
//
//   XmlWriter w("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
//   w.start("date");  w.attr("judet", county);       // <date judet="...">
//   w.empty("cereri"); w.number("nrinreg", value);   //   <cereri nrinreg="12"/>
//   w.endDocument();                                 // </date>
//   file.append(w.bytes());

#include "store/sql/Database.h"

#include <QByteArrayView>
#include <QDate>
#include <QStringView>

#include <string>
#include <vector>

namespace fx {

class XmlWriter {
public:
    // prolog: what the file begins with (the XML declaration), written as it is
    explicit XmlWriter(QByteArrayView prolog) : out_(prolog.data(), size_t(prolog.size())) {}

    // What is written so far (or since clear()).
    QByteArrayView bytes() const { return QByteArrayView(out_.data(), qsizetype(out_.size())); }
    // Forgets what is written so far, once handed to the file.
    void clear() { out_.clear(); }

    // An element that may hold others; end() closes it.
    void start(QByteArrayView name) { open(name, false); }
    // An element without children, closed by the next element or end().
    void empty(QByteArrayView name) { open(name, true); }
    void end();
    void endDocument();

    // An attribute of the element opened last. Names are plain ASCII and written as given.
    void attr(QByteArrayView name, QStringView text);
    // a text in UTF-8 (a constant, or bytes of the tables)
    void attr(QByteArrayView name, QByteArrayView utf8);
    // a value of the tables as its text (as QVariant::toString() gives it); null gives ""
    void attr(QByteArrayView name, const sql::ValueView& value);
    // generalNumber() of the value
    void number(QByteArrayView name, double value);
    void number(QByteArrayView name, const sql::ValueView& value);
    // decimal digits
    void integer(QByteArrayView name, qint64 value);
    // "dd.MM.yyyy"; an invalid date gives ""
    void date(QByteArrayView name, const QDate& value);

private:
    void open(QByteArrayView name, bool empty);
    void indent(int level);
    void beginAttr(QByteArrayView name);
    void text(QStringView s);
    void text(QByteArrayView utf8);

    std::string out_;
    std::vector<std::string> open_;          // the names of the elements not yet closed
    bool inStart_ = false, inEmpty_ = false; // in the tag of a started or an empty element
};

} // namespace fx
