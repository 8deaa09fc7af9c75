#pragma once
// The document templates the program carries and writes into the data folder when missing: the
// clerk's editable copies. Writing the missing templates also puts the save files' icon ico1.ico
// into the program folder.

#include <QList>
#include <QString>
#include <QStringList>

namespace fx {

struct TemplateFile {
    QString fileName; // in the data folder
    QString type;     // resource type and name the program carries it under
    QString name;
};

// ModelAncheta2.rtf, ModCerere.rtf ... Anexa17.xls, in the order they are written.
const QList<TemplateFile>& dataFolderTemplates();

inline const QString kIconFileName = QStringLiteral("ico1.ico");

// Writes ico1.ico into programFolder, then every template into dataFolder, each only when no file
// of that name (in any letter case) is there. A template the program does not carry, or whose
// file cannot be written (in use by another program), is left out. Returns the file names written.
QStringList writeMissingTemplates(const QString& programFolder, const QString& dataFolder);

// Deletes the clerk's copies named (in any letter case) so that the next writeMissingTemplates
// puts the current layout in their place. A copy is kept when the program carries no template to
// replace it with. Returns the file names deleted.
QStringList deleteTemplates(const QString& dataFolder, const QStringList& fileNames);

} // namespace fx
