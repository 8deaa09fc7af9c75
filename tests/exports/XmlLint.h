#pragma once
// xmllint, the independent reader of the XML files: whether a file is well-formed UTF-8 and
// valid against one of the program's schemas (resources/schemas), and XPath counts.

#include "support/OutsideProgram.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace fx::test {

struct XmlLint {
    bool valid = false;
    QString output;

    static QString schemaPath(const QString& name) {
        return QStringLiteral(FORNIXA_SOURCE_DIR "/resources/schemas/") + name;
    }

    static XmlLint run(const QStringList& args) {
        QProcess p;
        fx::test::startOutside(p, QStringLiteral("xmllint"), args);
        XmlLint r;
        if (!p.waitForFinished(60000)) {
            r.output = QStringLiteral("xmllint did not run: ") + p.errorString();
            return r;
        }
        r.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        r.valid = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return r;
    }
    static XmlLint validateFile(const QString& path, const QString& schema) {
        return run({QStringLiteral("--noout"), QStringLiteral("--encode"), QStringLiteral("UTF-8"),
                    QStringLiteral("--schema"), schemaPath(schema), path});
    }
    static XmlLint validate(const QByteArray& bytes, const QString& schema) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.xml"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes);
        f.close();
        return validateFile(path, schema);
    }
    // The number an XPath expression gives (count(...)), -1 when xmllint fails.
    static int count(const QString& path, const QString& xpath) {
        const XmlLint r = run({QStringLiteral("--xpath"), xpath, path});
        bool ok = false;
        const int n = r.output.trimmed().toInt(&ok);
        return r.valid && ok ? n : -1;
    }
};

} // namespace fx::test
