#pragma once
// What an operation that fills an RTF document returns to its window: the document made (to be
// opened), or the refusal to show in the message dialog (error look, "&OK"), plus the warnings the
// clerk should see before the document opens.

#include <QString>
#include <QStringList>

namespace fx {

struct DocumentOutcome {
    QString path;         // the document, when one was made or found
    QString title;        // of the refusal or of the warnings
    QString message;      // the refusal; empty when the document is there
    QStringList warnings; // shown with the warning look, the document is made all the same
    int records = 0;      // applications written into the document
    bool existed = false; // the document was there already and was left as it was

    bool ok() const { return message.isEmpty() && !path.isEmpty(); }

    static DocumentOutcome refused(const QString& title, const QString& message) {
        DocumentOutcome o;
        o.title = title;
        o.message = message;
        return o;
    }
};

} // namespace fx
