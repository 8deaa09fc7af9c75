#pragma once
// What the program made for the clerk, shown through the desktop's "open" action: a document in the
// program the desktop gives its kind, a report's folder in the file manager. When the desktop cannot
// open it (no word processor or spreadsheet program on the computer, no file manager), the clerk is
// told so with the full path, and for a document asked whether to open its folder instead, so that
// it can be found and printed all the same.

#include <QString>

namespace fx {

class Prompts;

// documentsFolder: where the documents made for printing are kept; when the document lies there,
// the message says that they stay there after the program ends.
void showDocument(Prompts& prompts, const QString& path, const QString& documentsFolder = {});
void showFolder(Prompts& prompts, const QString& folder);

// The texts, for the tests.
QString documentNotOpenedText(const QString& path, const QString& documentsFolder = {});
QString folderNotOpenedText(const QString& folder);
inline const QString kShowDocumentTitle = QStringLiteral("Deschidere document");
inline const QString kShowFolderTitle = QStringLiteral("Deschidere director");

} // namespace fx
