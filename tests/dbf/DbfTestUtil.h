#pragma once
// Helpers shared by the dBase tests: a compact text form of values and rows, and the oracles.

#include "store/dbf/DbfTable.h"
#include "store/dbf/RecordScanner.h"
#include "support/OutsideProgram.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QVariant>

namespace fx::test {

// NULL, numbers in the shortest form, dates ISO, booleans T/F, text as is.
inline QString render(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default:
        return v.toString();
    }
}

inline QString renderRow(const QVariantList& row) {
    QStringList parts;
    for (const QVariant& v : row)
        parts << render(v);
    return parts.join(QLatin1Char('|'));
}

// Every live row of the table, one rendered row per entry.
inline QStringList liveRows(dbf::DbfTable& t) {
    QStringList out;
    dbf::RecordScanner s(t);
    while (s.nextLive()) {
        QVariantList row;
        for (int i = 0; i < t.fieldCount(); ++i)
            row << s.value(i);
        out << renderRow(row);
    }
    return out;
}

inline QString python() {
    const QString p = qEnvironmentVariable("FORNIXA_PYTHON");
    return p.isEmpty() ? QStringLiteral("/usr/bin/python3") : p;
}

// Runs a Python snippet with arguments; false (with the error output) when Python, its module
// or the snippet failed.
inline bool runPython(const QString& code, const QStringList& args, QString* out, QString* error = nullptr) {
    QProcess p;
    fx::test::startOutside(p, python(), QStringList{QStringLiteral("-c"), code} + args);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    if (error) *error = QString::fromUtf8(p.readAllStandardError()) + p.errorString();
    return ok;
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

} // namespace fx::test
