#pragma once
// The suggestion sender's message to the maker: one web GET request to the maker's web server at
// "/sugestii.php?" with the sender and the text in its query; the answer says "SUCCES" when the
// message was taken.
//
// The query, before encoding: "nume=Fornixa : " name, "&comuna=" locality, "&telefon_fax=" phone,
// "&mail=" e-mail, "&produs=" the text's lines (each cleaned up) joined by "%0D%0A". Encoding: the
// whole query is cleaned up (trimmed, double quotes to blanks, runs of blanks to one); blanks
// become "+", "@" "%40", "/" "%2F", "{" "%7B", "}" "%7D"; inside the values every other character
// with a meaning in a query ("&", "=", "+", "%", "#", "?") and every character outside printable
// ASCII is percent-encoded (its Windows-1250 byte). The separators of the parameters and of the
// lines stay as they are.

#include <QString>
#include <QStringList>

namespace fx {

struct NetworkSettings;

struct SuggestionSender {
    QString name, phone, email, locality;
};

class Suggestion {
public:
    static inline const QString kPath = QStringLiteral("/sugestii.php?");
    static inline const QString kAnswerFile = QStringLiteral("rezultat.txt");
    static inline const QString kLineSeparator = QStringLiteral("%0D%0A");

    Suggestion(SuggestionSender sender, const QStringList& lines);

    // The text as it travels: the lines cleaned up and joined by "%0D%0A".
    QString joinedText() const;
    // Long enough: at least 6 x lines + 4 characters, the separators counted.
    bool isLongEnough() const;
    // The encoded query (what follows "?").
    QString encodedQuery() const;

    // Sends it (the answer in <programFolder>/rezultat.txt, read and deleted); true when the
    // answer holds "SUCCES".
    bool send(const NetworkSettings& net, const QString& programFolder) const;

    // Whether a read answer says the message was taken: its lines, each cleaned up, joined.
    static bool isSuccess(const QByteArray& answer);

private:
    SuggestionSender sender_;
    QStringList lines_;
};

} // namespace fx
