/*
 * Reads a Qt .ts translation file into a table keyed by context, source text and comment, and
 * answers Qt's lookups from it. loadTs() fills the table before the translator is installed;
 * translate() then only reads it, choosing among plural forms by number. installQtTranslation()
 * does both steps for qt_ro.ts and drops the translator when loading fails.
 */
#include "app/widgets/QtTranslation.h"

#include "store/ProgramFolders.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace fx {

namespace {

// The separator keeps neighbouring parts apart: without it "ab" + "c" and "a" + "bc" would share a
// key.
QString keyOf(const QString& context, const QString& source, const QString& comment) {
    return context + QChar(0x1F) + source + QChar(0x1F) + comment;
}

// Romanian has three forms: one; a few (none, and 2 to 19 after the hundreds); many.
int romanianForm(int n) {
    if (n == 1) return 0;
    const int last = n % 100;
    // 0, 5 and 119 give form 1; 20 and 100 give form 2; 101 gives 1, since its remainder is 1.
    return n == 0 || (last >= 1 && last <= 19) ? 1 : 2;
}

} // namespace

bool QtTranslation::loadTs(const QByteArray& ts) {
    QXmlStreamReader r(ts);
    QString context;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == QLatin1String("name")) {
            context = r.readElementText();
        } else if (r.name() == QLatin1String("message")) {
            const bool numerus = r.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            QString source, comment;
            QStringList forms;
            bool unfinished = false;
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("source")) {
                    source = r.readElementText();
                } else if (r.name() == QLatin1String("comment")) {
                    comment = r.readElementText();
                } else if (r.name() == QLatin1String("translation")) {
                    unfinished = r.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
                    if (numerus) {
                        // its forms by number: one, a few, many
                        while (r.readNextStartElement())
                            forms.append(r.readElementText());
                    } else {
                        forms = QStringList{r.readElementText()};
                    }
                } else {
                    // Passes over the whole element; otherwise its end tag would end the loop and
                    // lose a translation after it.
                    r.skipCurrentElement();
                }
            }
            // A message left out here is not found by translate(), whose null string makes Qt show
            // the source text.
            if (!unfinished && !forms.isEmpty() && !forms.first().isEmpty())
                texts_.insert(keyOf(context, source, comment), forms);
        }
    }
    return !r.hasError() && !texts_.isEmpty();
}

QString QtTranslation::translate(const char* context, const char* sourceText, const char* disambiguation,
                                 int n) const {
    const auto it = texts_.constFind(keyOf(QString::fromUtf8(context), QString::fromUtf8(sourceText),
                                           QString::fromUtf8(disambiguation ? disambiguation : "")));
    if (it == texts_.constEnd()) return {};
    const QStringList& forms = *it;
    // A negative n means no count. The index is capped for short lists: n = 20 asks for form 2,
    // but with a single form index 0 is used.
    return n < 0 ? forms.first() : forms.value(std::min<int>(romanianForm(n), int(forms.size()) - 1));
}

void installQtTranslation(QCoreApplication& app) {
    // Stays null after a failed load, so a later call tries again.
    static QtTranslation* installed = nullptr;
    if (installed) return;
    auto* t = new QtTranslation; // lives as long as the program
    if (!t->loadTs(resourceBytes(QStringLiteral("TRANSLATIONS"), QStringLiteral("qt_ro.ts")))) {
        delete t;
        return;
    }
    app.installTranslator(t);
    installed = t;
}

} // namespace fx
