#pragma once
// What the saves at the end of the program decide without windows: whether the automatic save is
// offered, and the name it takes.

#include <QDate>
#include <QString>

namespace fx {

inline const QString kSaveChangesTitle = QStringLiteral("Salvare modificari");
inline const QString kSaveChangesQuestion = QStringLiteral("\rDoriti sa salvati modificarile ?");
inline const QString kAutomaticSaveTitle = QStringLiteral("Salvare Automata");
inline const QString kAutomaticSaveQuestion = QStringLiteral("\rDoriti sa facem o copie la datele de azi?");
inline const QString kExitSaveFailedTitle = QStringLiteral("Salvare automata");
inline const QString kExitSaveFailedText = QStringLiteral("\rEroare la salvare!");
inline const QString kSendToServerTitle = QStringLiteral("Copie la Distanta");
inline const QString kSendToServerQuestion = QStringLiteral("\rDoriti sa transmiteti salvarea si pe Server?");

// <folder>/<ddMMyyyy>_<n>.G21 for the smallest n from 0 whose file does not exist: the first save of
// 15 March 2024 is 15032024_0.G21, and a name freed later is taken again.
QString automaticSavePath(const QString& folder, const QDate& day);

// The automatic save is offered when the data folder is the local one and the folder of the
// automatic saves (CaleSalvari) is not "-".
bool automaticSaveOffered(bool networkMode, const QString& caleSalvari);

} // namespace fx
