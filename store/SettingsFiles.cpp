/*
 * Routes settings to three ini files, each located by a folder and a fixed file name. Changing a
 * folder repoints that one file. Machine settings are kept under the program's own section, while
 * the other two files take the section from the caller. chooseMachineFolder() finds out where the
 * machine file can be written, and writeStartValues() records the program's folder and version.
 */
#include "store/SettingsFiles.h"

#include "store/ProgramConstants.h"

#include <QDir>

namespace fx {

SettingsFiles::SettingsFiles(const QString& machineFolder, const QString& dataFolder,
                             const QString& programFolder) {
    setMachineFolder(machineFolder);
    setDataFolder(dataFolder);
    setProgramFolder(programFolder);
}

void SettingsFiles::setMachineFolder(const QString& folder) {
    machine_.setPath(folder + QLatin1Char('/') + kMachineFileName);
}
void SettingsFiles::setDataFolder(const QString& folder) {
    dataSet_.setPath(folder + QLatin1Char('/') + kDataSetFileName);
}
void SettingsFiles::setProgramFolder(const QString& folder) {
    local_.setPath(folder + QLatin1Char('/') + kLocalFileName);
}

QString SettingsFiles::readMachineText(const QString& key) const {
    return machine_.readText(program::kIdText, key);
}
bool SettingsFiles::writeMachineText(const QString& key, const QString& text) {
    return machine_.writeText(program::kIdText, key, text);
}
QString SettingsFiles::readDataText(const QString& section, const QString& key) const {
    return dataSet_.readText(section, key);
}
bool SettingsFiles::writeDataText(const QString& section, const QString& key, const QString& text) {
    return dataSet_.writeText(section, key, text);
}
qint64 SettingsFiles::readDataNumber(const QString& section, const QString& key) const {
    return dataSet_.readNumber(section, key);
}
// The value is passed in ten-thousandths: 1.0061 is 10061.
bool SettingsFiles::writeDataNumber(const QString& section, const QString& key, qint64 tenThousandths) {
    return dataSet_.writeNumber(section, key, tenThousandths);
}
QString SettingsFiles::readLocalText(const QString& section, const QString& key) const {
    return local_.readText(section, key);
}
bool SettingsFiles::writeLocalText(const QString& section, const QString& key, const QString& text) {
    return local_.writeText(section, key, text);
}

// Only returns the folder; machine_ changes when the caller passes the result to
// setMachineFolder(). The fallback folder is returned untested.
QString SettingsFiles::chooseMachineFolder(const QString& windowsFolder, const QString& programFilesFolder) {
    QDir().mkpath(windowsFolder);
    IniFile test(windowsFolder + QLatin1Char('/') + kMachineFileName);
    // The trial write uses the real file name, so it also fails when the folder is writable but
    // the file is not.
    if (!test.writeText(QStringLiteral("TESTUS"), QStringLiteral("Test"), QStringLiteral("0")))
        return programFilesFolder;
    // The file may already hold real settings, so just the trial section is removed, not the file.
    test.eraseSection(QStringLiteral("TESTUS"));
    return windowsFolder;
}

// The first two values go through machine_, so the machine folder has to be set before this call.
void SettingsFiles::writeStartValues(const QString& programFolder, const QString& localDataFolder) {
    writeMachineText(QStringLiteral("CALE"), QDir::toNativeSeparators(programFolder));
    writeMachineText(QStringLiteral("VER"), program::versionText());
    // A separate object, so dataSet_ keeps its own path even though the file name is the same.
    IniFile local(localDataFolder + QLatin1Char('/') + kDataSetFileName);
    local.writeNumber(program::kIdText, QStringLiteral("VER"), program::kVersion);
}

} // namespace fx
