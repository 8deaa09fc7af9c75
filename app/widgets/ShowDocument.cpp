/*
 * Opens a finished document or its folder through the desktop and, when that fails, falls back
 * step by step: a question to the clerk, the folder, an error message.
 */
#include "app/widgets/ShowDocument.h"

#include "base/Prompts.h"

#include <QDir>
#include <QFileInfo>

namespace fx {

QString documentNotOpenedText(const QString& path, const QString& documentsFolder) {
    const QFileInfo fi(path);
    QString text = QStringLiteral("\rDocumentul nu a putut fi deschis:\r") +
                   QDir::toNativeSeparators(fi.absoluteFilePath()) +
                   QStringLiteral("\rCalculatorul nu are un program care sa-l deschida.");
    // Only documents lying directly in the folder match, not those in a folder below it. Both
    // paths are made absolute and cleaned first, so a trailing slash or a ".." makes no
    // difference.
    if (!documentsFolder.isEmpty() &&
        QDir::cleanPath(fi.absolutePath()) == QDir::cleanPath(QFileInfo(documentsFolder).absoluteFilePath()))
        text += QStringLiteral("\rDocumentele de listat raman in directorul Documente al programului si dupa "
                               "inchiderea lui.");
    return text + QStringLiteral("\rDeschidem directorul in care se afla?");
}

QString folderNotOpenedText(const QString& folder) {
    return QStringLiteral("\rDirectorul nu a putut fi deschis:\r") +
           QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()) +
           QStringLiteral("\rDeschideti-l din managerul de fisiere al calculatorului.");
}

void showDocument(Prompts& prompts, const QString& path, const QString& documentsFolder) {
    if (prompts.openInDesktop(path)) return;
    // A refusal ends here with nothing more shown. After a yes, showFolder() reports its own
    // failure.
    if (!prompts.ask(kShowDocumentTitle, documentNotOpenedText(path, documentsFolder), kind::Warning)) return;
    showFolder(prompts, QFileInfo(path).absolutePath());
}

void showFolder(Prompts& prompts, const QString& folder) {
    if (!prompts.openInDesktop(folder)) prompts.error(kShowFolderTitle, folderNotOpenedText(folder));
}

} // namespace fx
