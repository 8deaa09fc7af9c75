#pragma once
// The one error of the dBase engine: every failure of fx::dbf throws it, with a text that names
// the file ("/data/Cereri.dbf: the file is truncated ..."). Nothing of fx::dbf reports failure
// any other way, and no input file, however damaged, makes it crash.

#include "base/Error.h"

namespace fx::dbf {

class Error : public fx::Error {
public:
    enum class Reason {
        BadFile,  // not a dBase table, truncated, damaged header
        Io,       // the operating system refused a read, write, rename...
        InUse,    // exclusive use refused, or a lock not obtained in time: another program has the table
        BadValue, // a value that does not fit its column (type, width, code page)
        BadCall,  // a request the table cannot do (writing a read-only table, unknown column, no such record)
    };

    Error(Reason reason, const QString& path, const QString& text)
        : fx::Error(compose(path, text)), reason_(reason), path_(path) {}

    Reason reason() const { return reason_; }
    const QString& path() const { return path_; }

    // In the clerk's words, by reason: what happened to which file, and what to do.
    QString clerkText() const override;

private:
    static QString compose(const QString& path, const QString& text) {
        return path.isEmpty() ? text : path + QStringLiteral(": ") + text;
    }
    Reason reason_;
    QString path_;
};

} // namespace fx::dbf
