/*
 * Turns the reason and path of a table error into Romanian sentences for the clerk: what happened
 * to which file and, except for BadCall, what to do about it.
 */
#include "store/dbf/DbfError.h"

#include <QDir>
#include <QFileInfo>

namespace fx::dbf {

QString Error::clerkText() const {
    // An error without a path still needs a noun in its sentence, so a general phrase takes the
    // file's place.
    const QString file =
        path_.isEmpty() ? QStringLiteral("tabelul de date") : QDir::toNativeSeparators(path_);
    switch (reason_) {
    case Reason::BadFile:
        return QStringLiteral("Fisierul %1 este deteriorat sau nu este un tabel de date.\r"
                              "Inlocuiti-l cu cel dintr-o salvare recenta sau cereti ajutorul persoanei care "
                              "se ocupa de calculatoare.")
            .arg(file);
    case Reason::Io:
        return QStringLiteral("Fisierul %1 nu poate fi deschis sau scris.\r"
                              "Verificati ca dosarul exista, ca aveti dreptul sa scrieti in el si ca discul "
                              "nu este plin.")
            .arg(file);
    case Reason::InUse:
        // InUse carries either a table's path or a folder's, and the path on disk tells which; an
        // empty path is no folder and gets the second text.
        if (QFileInfo(path_).isDir()) // the whole data set: another computer's change under way
            return QStringLiteral("Datele din %1 sunt schimbate acum de alt program sau de alt calculator.\r"
                                  "Incercati din nou peste cateva momente.")
                .arg(file);
        return QStringLiteral("Fisierul %1 este folosit acum de alt program sau de alt calculator.\r"
                              "Incercati din nou peste cateva momente.")
            .arg(file);
    case Reason::BadValue:
        return QStringLiteral("O valoare nu poate fi memorata in %1: este prea lunga sau are litere pe care "
                              "tabelul nu le poate pastra.\rCorectati-o si incercati din nou.")
            .arg(file);
    // Leaves the switch for the general sentence below, which gives no advice because the request
    // itself was one the table cannot do.
    case Reason::BadCall:
        break;
    }
    return QStringLiteral("Operatia ceruta nu se poate face cu fisierul %1.").arg(file);
}

} // namespace fx::dbf
