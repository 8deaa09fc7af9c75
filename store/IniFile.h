#pragma once
// One INI settings file, read and written the way the program's settings have always been kept:
// section headers "[NAME]" and lines "KEY=value", names compared without regard to letter case,
// text in Windows-1250, CR LF line ends. Every operation opens the file, acts and closes it again,
// so a written value is on disk at once and another computer sees it at its next read.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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

    // Several reads and writes as one change: the file is locked for the read, the change and the
    // write (a byte-range lock on the file, past its text, which other computers on a shared
    // folder see too), so that programs writing it at the same moment never undo each other's writes.
    // Every write above is such a change. The file is written as a new file renamed over the old
    // one (in place only when a share refuses the rename), readable by its owner and group only.
    // change() returns false to write nothing; edit() returns false when the file could not be
    // locked in time or written.
    class Edit {
    public:
        QString readText(const QString& section, const QString& key, const QString& fallback = {}) const;
        void writeText(const QString& section, const QString& key, const QString& value);
        qint64 readNumber(const QString& section, const QString& key) const;
        void writeNumber(const QString& section, const QString& key, qint64 tenThousandths);
        void removeKey(const QString& section, const QString& key);
        void eraseSection(const QString& section);

        struct Lines;
        explicit Edit(Lines& lines) : lines_(lines) {}

    private:
        Lines& lines_;
    };
    bool edit(const std::function<bool(Edit&)>& change);
    static constexpr int kLockWaitMs = 10000;
    // The byte of the file that edit() locks: past any settings file's text (a share's server
    // enforces byte-range locks, and readers must never meet one).
    static constexpr qint64 kLockByte = 0xF0000000LL;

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
