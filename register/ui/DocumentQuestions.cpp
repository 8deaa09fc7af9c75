/*
 * Asks at most two questions, one for each group of documents found, and gathers the files of the
 * groups agreed to; an empty group is passed over without asking.
 */
#include "register/ui/DocumentQuestions.h"

#include "base/Prompts.h"

namespace fx {

QStringList askDocumentsToDelete(Prompts& prompts, const ApplicationDocuments& found) {
    const QString title = QStringLiteral("Modificare Cerere");
    QStringList chosen;
    if (!found.forms.isEmpty() &&
        prompts.ask(title, QStringLiteral("\rDoriti sa stergeti vechea Cerere si Ancheta?")))
        chosen << found.forms;
    if (!found.previous.isEmpty() && prompts.ask(title, QStringLiteral("\rStergem cererea anterioara?")))
        chosen << found.previous;
    return chosen;
}

} // namespace fx
