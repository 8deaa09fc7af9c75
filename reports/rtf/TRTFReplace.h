#pragma once
// Fills an RTF template: the template's header once, then its body once per record with the
// placeholders ("[NUME]", "[Domiciliu]") replaced by the record's values, the records separated by
// page breaks, and one closing brace. It reads the template line by line and understands nothing of
// RTF beyond the braces, so any template a word processor saved will do, as long as each placeholder
// stands within one line of the file.
//
// Calling order for a document of several records:
//     setRTFSursa(template); SetDestination(base) or setRTFDest(path); BeginDocument();
//     for each record: AddPair(...) for every placeholder, AppendBody(), AppendPageBreak() between;
//     EndDocument(); OpenDocument(prompts).
// The pairs belong to one record: every writing operation empties them.

#include <QByteArray>
#include <QString>

#include <vector>

namespace fx {
class Prompts;
}

namespace fx::rtf {

class TRTFReplace {
public:
    // Path of the template.
    const QString& RTFSursa() const { return m_sursa; }
    void setRTFSursa(const QString& path) { m_sursa = path; }
    // Path of the document being written.
    const QString& RTFDest() const { return m_dest; }
    void setRTFDest(const QString& path) { m_dest = path; }

    // Takes base + n + ".rtf" for the first n of 0..99 that does not exist or can be deleted (a
    // document still open in another program cannot). False, and RTFDest unchanged, when none can.
    bool SetDestination(const QString& base);

    // Writes the template's header (everything before its first "\pard") into a new RTFDest. With
    // removeMarks the marks "\'aa" that stand just before a placeholder are dropped first (in a
    // scratch copy "tmp.rtf" beside RTFDest). False when the template is missing, empty or has no
    // body, or when RTFDest cannot be written.
    bool BeginDocument(bool removeMarks = false);

    // One placeholder of the current record. The value is made safe for RTF: braces become
    // parentheses, a backslash is doubled, letters beyond ASCII are written as "\'xx" escapes of
    // the Central European code page (Ş "\'aa", Ţ "\'de", ă "\'e3"...), so the document stays 7-bit.
    // The same key added several times in a row makes each body line holding it repeat, once per
    // value (rows of a table).
    void AddPair(const QString& key, const QString& value);

    // Appends the template's body `copies` times ("\page" between the copies) with the placeholders
    // replaced, then forgets the pairs. A placeholder written in the template in capitals and longer
    // than four characters ("[NUME]") gets the value in capitals, any other ("[Nume]", "[NR]") the
    // value as given; an empty value is written as ten dots.
    bool AppendBody(int copies = 1);

    // Appends the body with replacements up to the line holding `marker`; that line loses the marker
    // and, like everything after it, is copied unchanged (pictures and other large parts are never
    // searched). Then forgets the pairs.
    bool AppendBodyUntil(const QString& marker);

    // Appends the line "\par \page" between two records; forgets the pairs.
    bool AppendPageBreak();

    // Appends the closing "}", forgets the pairs and deletes the scratch copy of the template.
    bool EndDocument();

    // Shows RTFDest through the desktop's "open" action. Nothing happens (false) when RTFDest is
    // empty, has no folder part or does not exist. There is no word-processor automation here, so
    // useWordProcessor ends in the desktop's action as well.
    bool OpenDocument(Prompts& prompts, bool useWordProcessor = false) const;

private:
    struct Pair {
        QByteArray key;       // as given, in the template's code page
        QByteArray keyFolded; // A-Z folded to a-z, for the search
        QByteArray value;     // escaped, or ten dots when empty
        QByteArray capitals;  // the value in capitals, escaped
    };

    class Writer;
    class Reader;

    QString templatePath() const;
    void clearPairs();
    void prepareSearch();
    bool replacePass(QByteArray& line);
    bool writeReplaced(Writer& out, const QByteArray& line);

    QString m_sursa;
    QString m_dest;
    QString m_scratch; // the template without marks, when BeginDocument removed them
    std::vector<Pair> m_pairs;
    int m_repeat = -1;       // index into m_pairs of the value a repeated key takes next; -1 none
    QByteArray m_firstBytes; // the distinct first bytes of the keys, both letter cases
};

} // namespace fx::rtf
