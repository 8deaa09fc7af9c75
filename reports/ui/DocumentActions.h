#pragma once
// What the application list's document buttons and menus do: each runs its dialog, calls the
// operation, turns the outcome into the program's messages and opens the document on the desktop.
// The list owns the dialogs (made once) and passes them in.
//
//   DispAp    "Dispozitie de Stabilire Separata"  listDecisions(ctx, listDisp, DecisionStatus::Approved)
//             ... Modificare, Incetare, Respingere
//   ListCerere "Anexa 26", "Anexa 2 - Forma prescurtata"   showPaper(ctx, ApplicationPaper::Form, nrcrt)
//   AnchAdd, AnchShow, AnchDel                 showPaper(... Inquiry ...), showInquiry, deleteInquiry
//   BitBtn10  "Listeaza Re&ferate"             listReferate(ctx, alegeCere)

#include "reports/ApplicationDocuments.h"
#include "reports/Decisions.h"

class QWidget;

namespace fx {

class AppContext;
class TAlegeCere;
class TListDispF;

namespace documents {

// The range dialog, then the decisions of that status opened on the desktop.
void listDecisions(AppContext& ctx, TListDispF& dialog, DecisionStatus status);

// The application's form, short form or inquiry: the existing file or a new one, opened.
void showPaper(AppContext& ctx, ApplicationPaper paper, qint64 nrcrt);
// "Arata" of "Anchete": the existing inquiry opened, or the message that there is none.
void showInquiry(AppContext& ctx, qint64 nrcrt);
// "Sterge" of "Anchete": the inquiry deleted after the clerk agrees.
void deleteInquiry(AppContext& ctx, qint64 nrcrt);

// The referate dialog, then the referate opened.
void listReferate(AppContext& ctx, TAlegeCere& dialog);

} // namespace documents
} // namespace fx
