#pragma once
// A document made for printing (a decision, a payment situation, a list) kept where the clerk
// finds it again after the program ends: the folder "Documente" of the program folder, readable
// by its owner and group only (the documents name applicants and their personal codes), never the
// data folder and never the scratch root the end of the run deletes.
//
//   KeptDocument doc(ctx.folders.documents, "Dispozitii_Stabilire", ".rtf");
//   DocumentOutcome o = makeDecisions(ctx, status, range, doc.path());   // writes doc.path()
//   if (o.ok()) doc.keep();   // otherwise the name it held is given back
//
// Each document has a name of its own, "<base>_<dd-MM-yyyy>_<n><extension>" for the first n from 1
// not yet taken: a name is taken by creating its file, so that two programs of one program folder
// never write the same one, and a document made earlier is never written over.

#include <QDate>
#include <QString>

namespace fx {

class KeptDocument {
public:
    KeptDocument(const QString& documentsFolder, const QString& base, const QString& extension,
                 const QDate& day = QDate::currentDate());
    ~KeptDocument(); // a name never kept is given back (its file, still empty, removed)
    KeptDocument(const KeptDocument&) = delete;
    KeptDocument& operator=(const KeptDocument&) = delete;

    // The document's path; empty when the folder cannot be made or no name taken.
    const QString& path() const { return path_; }
    void keep() { kept_ = true; }

    // The folder made when missing, readable and writable by its owner and group only; false when
    // it cannot be made.
    static bool makeFolder(const QString& documentsFolder);

private:
    QString path_;
    bool kept_ = false;
};

} // namespace fx
