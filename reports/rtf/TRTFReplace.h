#pragma once
// Fills an RTF template: the template's header once, then its body once per record with the
// placeholders ("[NUME]", "[Domiciliu]") replaced by the record's values, the records separated by
// page breaks, and one closing brace. It works on the template's lines and understands of RTF only
// its groups, so any template a word processor saved will do, as long as each placeholder stands
// within one line of the file:
// - the body starts at the first paragraph ("\pard") of the document's own text: one inside a page
//   header or footer, a style sheet or another destination group belongs to the header;
// - the placeholders of page headers and footers (a letterhead with "[JUDET]", "[NR]") are filled
//   like the body's: those of the document's header with the first record's values, those that
//   the body carries itself (a section of its own per record) with each record's; a header or
//   footer without any is copied as it stands;
// - a template whose groups do not close exactly once is refused;
// - large pictures and embedded objects are copied as they stand, never searched;
// - the document is written beside RTFDest and put in its place only by EndDocument, so an
//   interrupted or failed document never replaces anything or stays behind.
//
// Calling order for a document of several records:
//     setRTFSursa(template); SetDestination(base) or setRTFDest(path); BeginDocument();
//     for each record: AddPair(...) for every placeholder, AppendBody(), AppendPageBreak() between;
//     EndDocument(); OpenDocument(prompts).
// The pairs belong to one record: every writing operation empties them.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace fx {
class OutputFile;
class Prompts;
} // namespace fx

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

    // Why the last BeginDocument failed.
    enum class Failure {
        None,
        NoTemplate,  // RTFSursa empty or not a file
        NotTemplate, // empty, or without any paragraph of text
        Unbalanced,  // its groups do not close exactly once
        CannotWrite, // RTFDest cannot be written (or is the template itself)
    };

    // Starts a new document at RTFDest with the template's header (everything before the body's
    // first "\pard"). With removeMarks the marks "\'aa" that stand just before a placeholder are
    // dropped first (in a scratch copy "tmp.rtf" beside RTFDest). False, with failure() telling why,
    // when the template is missing, empty, without a body or unbalanced, or when RTFDest cannot be
    // written.
    bool BeginDocument(bool removeMarks = false);
    Failure failure() const { return m_failure; }
    // The clerk's message for failure() (the template named in it), or "Nu pot scrie pe harddisk!".
    QString failureMessage() const;

    // One placeholder of the current record. The value is made safe for RTF: braces become
    // parentheses, a backslash is doubled, and each letter beyond ASCII is written as its Unicode
    // escape followed by the Central European code page's byte ("\u350\'aa" for Ş, "\u354\'de" for
    // Ţ), so every reader shows the right letter whatever the template's fonts say and the document
    // stays 7-bit. A value is never searched for placeholders itself.
    // The same key added several times in a row makes each body line holding it repeat, once per
    // value (rows of a table); when that line does not close its own groups, its whole paragraph (in
    // a table, its row) repeats instead.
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

    // Appends the closing "}", puts the finished document at RTFDest, forgets the pairs and deletes
    // the scratch copy of the template. False, and nothing at RTFDest changed, when any step of the
    // document failed.
    bool EndDocument();

    // Whether EndDocument forces the document to the disk before putting it in place (the default);
    // a scratch document that is only opened to be printed need not outlive a power cut.
    void setDurable(bool durable) { m_durable = durable; }

    // Shows RTFDest through the desktop's "open" action. Nothing happens (false) when RTFDest is
    // empty, has no folder part or does not exist. There is no word-processor automation here, so
    // useWordProcessor ends in the desktop's action as well.
    bool OpenDocument(Prompts& prompts, bool useWordProcessor = false) const;

    TRTFReplace();
    ~TRTFReplace(); // a document not ended is dropped
    TRTFReplace(const TRTFReplace&) = delete;
    TRTFReplace& operator=(const TRTFReplace&) = delete;

private:
    struct Pair {
        QByteArray key;       // as given, in the template's code page
        QByteArray keyFolded; // A-Z folded to a-z, for the search
        QByteArray value;     // escaped, or ten dots when empty
        QByteArray capitals;  // the value in capitals, escaped
    };
    struct Match;
    struct Unit;
    class Template;
    class Writer;

    void clearPairs();
    void prepareSearch();
    bool mayHoldKey(const char* s, qsizetype n) const;
    void replacePass(const char* s, qsizetype n, QByteArray& out, bool* replaced);
    void writeLine(const char* s, qsizetype n);
    void writeUnit(qsizetype from, qsizetype to);
    bool closesItsGroups(const char* s, qsizetype n) const;
    std::vector<Unit> repeatedUnits() const;
    bool walkBody(const QByteArray* marker);
    bool failBegin(Failure why);
    void writeHeader();

    QString m_sursa;
    QString m_dest;
    QString m_scratch; // the template without marks, when BeginDocument removed them
    std::vector<Pair> m_pairs;
    int m_repeat = -1;       // index into m_pairs of the value a repeated key takes next; -1 none
    QByteArray m_firstBytes; // the distinct first bytes of the keys, both letter cases
    Failure m_failure = Failure::None;
    bool m_broken = false; // a step of the document failed: it is never put in place
    bool m_durable = true;
    bool m_headerPending = false; // page headers or footers wait for the first record's values
    std::unique_ptr<Template> m_template;
    std::unique_ptr<OutputFile> m_output;
    std::unique_ptr<Writer> m_writer;
    std::vector<Match> m_matches; // scratch of replacePass
    std::vector<char> m_claimed;  // scratch of replacePass: bytes of the line already replaced
};

} // namespace fx::rtf
