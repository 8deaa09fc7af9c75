#pragma once
// Everything a running program shares, in one object made by the start-up and passed by
// reference: the folders, the operator text, the three settings files, the database connection,
// the settings record, the working month and the Prompts. There are no globals besides it.
// fornixa-cli and the tests make one of their own (cli/CliContext.h, tests/support/TestContext.h).

#include "base/Months.h"
#include "base/Prompts.h"
#include "store/DataStore.h"
#include "store/SettingsFiles.h"
#include "store/SettingsRecord.h"
#include "store/sql/Database.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace fx {

struct Folders {
    QString program;     // the program folder (in save-file mode the scratch folder standing for it)
    QString data;        // the data folder in use: local, the server folder, or the save's Data
    QString localData;   // <program>/Data
    QString scratchRoot; // <program>/Temp, deleted when the program ends
    QString privateDir;  // <program>/TMP<n> of this running program
    QString documents;   // <program>/Documente: the documents made for printing, kept after the run
    QString machine;     // folder of the machine settings file GMT.dII
};

class AppContext {
public:
    Folders folders;
    QString operatorText; // "computer - user", written with every action
    SettingsFiles files;  // GMT.dII, Fornixa.set of the data folder, Local.set
    std::unique_ptr<sql::Database> db;
    SettingsRecord settings;    // the administration values every part reads
    Prompts* prompts = nullptr; // the one seam to the clerk and the desktop

    bool saveFileMode = false; // working inside an opened save (.G21)
    QString saveFile;          // its path
    bool networkMode = false;  // the data folder is a server folder
    bool unlocked = false;     // the administrator password was given in this run
    // The missing templates are written into the data folder when an operation first reads one
    // (fornixa-cli, on a data folder the program may never have opened); the program writes them
    // at its start instead.
    bool writeTemplatesWhenRead = false;

    // The clock of every date and time the logic writes ("today", the week of the pack, the
    // current year of the month dialogs); tests set it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QDate today() const { return now().date(); }

    // The working month (VARIABILE/LUNA_LUCRU of the data-set file, read as a month text
    // "MM.YYYY"; anything else there is no month).
    Month month() const { return workingMonth_; }
    // Its text "MM.YYYY", empty when none.
    QString workingMonth() const { return workingMonth_.text(); }
    // Its month code; 0 when no month is chosen.
    int workingMonthCode() const { return workingMonth_.code(); }
    // Stores the working month at once (a text that is not a month text stores no month) and tells
    // the listener (the main window's LunaLucru).
    void setWorkingMonth(const QString& monthText);
    // Reads it again from the settings file (start-up, after a restore).
    void loadWorkingMonth();
    std::function<void(const QString&)> onWorkingMonthChanged;

    Prompts& ask() const { return *prompts; }

    // The full path of a table of the data folder ("Cereri" -> <data>/Cereri.dbf), with the file
    // name matched without regard to letter case.
    QString tablePath(const QString& name) const;

    // The data store of the data folder in use, over this program's connection, with its operator
    // text and clock: the action log, the counters, packs, templates.
    DataStore dataStore() const;
    // One row in the action log.
    void writeAction(const QString& text) const { dataStore().writeAction(text); }
    Counters counters() const { return dataStore().counters(); }

    // The rule of every destination the clerk or a command chooses (store/OutputFile.h), over the
    // data folder in use and the local one: the refusal's text, empty when the place is fine. For
    // a new file at path (protectedPaths: files that are the data set's wherever they lie), and for
    // a folder that a report makes or whose files an export writes (filesInside).
    QString destinationRefusal(const QString& path, const QStringList& protectedPaths = {}) const;
    QString folderDestinationRefusal(const QString& folder, bool filesInside) const;

private:
    Month workingMonth_;
};

} // namespace fx
