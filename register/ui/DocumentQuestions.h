#pragma once
// The two questions asked before an application is rewritten, when its documents are in the
// data folder: "\rDoriti sa stergeti vechea Cerere si Ancheta?" for the forms of its number and
// "\rStergem cererea anterioara?" for the form of its stored CNP (title "Modificare Cerere",
// "&Da"/"&Nu", confirmation look). Returns the files the clerk agreed to delete, to be given to
// updateApplication.
//
//   const QStringList chosen = askDocumentsToDelete(ctx.ask(), existingDocuments(ctx, nrcrt));
//   updateApplication(ctx, w.application(), chosen);

#include "register/Application.h"

#include <QStringList>

namespace fx {

class Prompts;

QStringList askDocumentsToDelete(Prompts& prompts, const ApplicationDocuments& found);

} // namespace fx
