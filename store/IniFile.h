#pragma once
// One INI settings file, read and written the way the program's settings have always been kept:
// section headers "[NAME]" and lines "KEY=value", names compared without regard to letter case,
// text in Windows-1250, CR LF line ends. Every operation opens the file, acts and closes it again,
// so a written value is on disk at once and another computer sees it at its next read.

#include <QString>
#include <QStringList>

namespace fx {

class IniFile {
public:
    explicit IniFile(QString path = {}) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    void setPath(QString path) { path_ = std::move(path); }

    // The text of the key, or fallback when the file, section or key is missing.
    QString readText(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Writes the key (creating the file and section when missing); false when the file cannot be written.
    bool writeText(const QString& section, const QString& key, const QString& value);

    // Numbers are fixed-point ten-thousandths: "1386" reads as 13 860 000; missing or unreadable text is 0.
    qint64 readNumber(const QString& section, const QString& key) const;
    bool writeNumber(const QString& section, const QString& key, qint64 tenThousandths);

    bool hasKey(const QString& section, const QString& key) const;
    QStringList keys(const QString& section) const;
    bool removeKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

    // Conversions of the number format, shared with everything that stores such numbers. A number
    // whose ten-thousandths do not fit 64 bits is unreadable (0, *ok false, *outOfRange true), never
    // wrapped around.
    static qint64 parseNumber(const QString& text, bool* ok = nullptr, bool* outOfRange = nullptr);
    static QString formatNumber(qint64 tenThousandths);

private:
    QString path_;
};

} // namespace fx
