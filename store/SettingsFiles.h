#pragma once
// The program's three settings files and their access operations:
//   machine settings file GMT.dII   - one per computer, always section "93";
//   data-set settings file Fornixa.set - beside the tables, follows the data set;
//   local settings file Local.set   - in the program folder.
// Every operation is one open-act-close of the file (see IniFile).

#include "store/IniFile.h"

namespace fx {

class SettingsFiles {
public:
    static inline const QString kMachineFileName = QStringLiteral("GMT.dII");
    static inline const QString kDataSetFileName = QStringLiteral("Fornixa.set");
    static inline const QString kLocalFileName = QStringLiteral("Local.set");

    SettingsFiles() = default;
    SettingsFiles(const QString& machineFolder, const QString& dataFolder, const QString& programFolder);

    void setMachineFolder(const QString& folder);
    void setDataFolder(const QString& folder);
    void setProgramFolder(const QString& folder);

    IniFile& machine() { return machine_; }
    IniFile& dataSet() { return dataSet_; }
    IniFile& local() { return local_; }
    const IniFile& machine() const { return machine_; }
    const IniFile& dataSet() const { return dataSet_; }
    const IniFile& local() const { return local_; }

    QString readMachineText(const QString& key) const;
    bool writeMachineText(const QString& key, const QString& text);
    QString readDataText(const QString& section, const QString& key) const;
    bool writeDataText(const QString& section, const QString& key, const QString& text);
    qint64 readDataNumber(const QString& section, const QString& key) const;
    bool writeDataNumber(const QString& section, const QString& key, qint64 tenThousandths);
    QString readLocalText(const QString& section, const QString& key) const;
    bool writeLocalText(const QString& section, const QString& key, const QString& text);

    // Folder of the machine settings file: a test key is written into section TESTUS of GMT.dII in
    // the Windows folder and the section erased again; when that write fails the Program Files
    // folder is used for the rest of the run.
    static QString chooseMachineFolder(const QString& windowsFolder, const QString& programFilesFolder);

    // Values written at every start, in this order: machine CALE := the program folder, machine
    // VER := the version text, and "93"/VER := the version in the local data folder's data-set file.
    void writeStartValues(const QString& programFolder, const QString& localDataFolder);

private:
    IniFile machine_;
    IniFile dataSet_;
    IniFile local_;
};

} // namespace fx
