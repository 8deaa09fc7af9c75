/*
 * Runs Python's xlrd, LibreOffice and ssconvert on workbook files and turns what they print or
 * write into Qt values. Each run starts through startOutside and blocks until the program ends or
 * its time limit passes; only then is the output read. The two LibreOffice functions work on
 * copies named by list position, which is how an output file is traced back to the caller's path.
 */
#include "support/Oracles.h"
#include "support/OutsideProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace oracle {

namespace {

// Formatting is asked for only when the file does not begin with PK (a zip, so xlsx), as xlrd
// offers it for xls alone. A refused file prints an ERROR line and still exits 0, so it reaches
// xlrdDump the same way as a warning. Values go through repr, which escapes tabs and newlines, so
// one cell stays one line. The upper bounds of a merged range are exclusive: A1:B1 prints 0,1,0,2.
const char* kXlrdScript = R"PY(
import sys, io, xlrd
log = io.StringIO()
try:
    wb = xlrd.open_workbook(sys.argv[1], formatting_info=open(sys.argv[1], 'rb').read(2) != b'PK', verbosity=1, logfile=log)
except Exception as e:
    print("ERROR\t%s: %s" % (type(e).__name__, e))
    sys.exit(0)
for line in log.getvalue().splitlines():
    if "WARNING" in line or "NOTE" in line or "*** " in line:
        print("ERROR\t" + line)
names = []
for i, s in enumerate(wb.sheets()):
    names.append(s.name)
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            print("%d\t%d\t%d\t%d\t%s\t%s" % (i, r, c, cell.ctype, repr(cell.value), cell.xf_index))
    for m in s.merged_cells:
        print("merged\t%d\t%d,%d,%d,%d" % ((i,) + tuple(m)))
    if getattr(s, "sheet_selected", 0):
        print("selected\t%d" % i)
print("sheets\t" + "|".join(names))
)PY";

// The default applies only while the variable is unset; one set to empty gives an empty program
// name.
QString python() {
    return qEnvironmentVariable("FORNIXA_PYTHON", QStringLiteral("/usr/bin/python3"));
}

} // namespace

QString fixture(const QString& name) {
    return QStringLiteral(FORNIXA_FIXTURES "/xls/") + name;
}

QStringList xlrdDump(const QString& path, QString* error) {
    QProcess p;
    fx::test::startOutside(p, python(), {QStringLiteral("-c"), QString::fromUtf8(kXlrdScript), path});
    p.waitForFinished(120000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList errors;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("ERROR\t"))) errors.append(l.mid(6));
    // Catches a script that died outside its own try, for instance on a failed import or while
    // walking the cells.
    if (p.exitCode() != 0) errors.append(QString::fromUtf8(p.readAllStandardError()));
    // One error discards the whole dump, so a caller never compares a partial one; error must not
    // be null.
    if (!errors.isEmpty()) {
        *error = errors.join(QLatin1Char('\n'));
        return {};
    }
    error->clear();
    return lines;
}

// With a profile of its own, soffice does not hand the work to an instance already running on the
// user's profile.
static QString profileUrl(const QTemporaryDir& dir) {
    return QStringLiteral("-env:UserInstallation=file://") + dir.path();
}

QMap<QString, QMap<QString, QString>> libreOfficeCsv(const QStringList& files, bool formulas) {
    QMap<QString, QMap<QString, QString>> out;
    QTemporaryDir profile, dir;
    const QString filter =
        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,%1,false,-1")
            .arg(formulas ? QStringLiteral("true") : QStringLiteral("false"));
    // each file in a folder of its own, so that equal base names do not collide
    QStringList inputs;
    for (int i = 0; i < files.size(); ++i) {
        const QString sub = dir.filePath(QStringLiteral("in%1").arg(i));
        QDir().mkpath(sub);
        const QString copy =
            sub + QLatin1Char('/') + QStringLiteral("f%1.").arg(i) + QFileInfo(files[i]).suffix();
        QFile::copy(files[i], copy);
        inputs.append(copy);
    }
    QProcess p;
    fx::test::startOutside(p, QStringLiteral("soffice"),
                           QStringList{QStringLiteral("--headless"), profileUrl(profile),
                                       QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                                       dir.filePath(QStringLiteral("out"))} +
                               inputs);
    p.waitForFinished(600000);
    const QDir outDir(dir.filePath(QStringLiteral("out")));
    // A file that gave no CSV gets no key in the result, rather than an empty map.
    for (int i = 0; i < files.size(); ++i) {
        // The dash keeps f1- from also matching the sheets of f10-.
        const QString prefix = QStringLiteral("f%1-").arg(i);
        for (const QString& name : outDir.entryList({prefix + QStringLiteral("*.csv")}, QDir::Files)) {
            QFile f(outDir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            // Drops the prefix and the four characters of .csv: f0-Date.csv gives 11 - 3 - 4 = 4
            // characters, Date.
            const QString sheet = name.mid(prefix.size(), name.size() - prefix.size() - 4);
            out[files[i]][sheet] = QString::fromUtf8(f.readAll());
        }
    }
    return out;
}

std::optional<QStringList> gnumericWarnings(const QStringList& files) {
    if (!fx::test::outsideProgramExists(QStringLiteral("ssconvert"))) return std::nullopt;
    QStringList out;
    QTemporaryDir dir;
    for (const QString& f : files) {
        QProcess p;
        fx::test::startOutside(p, QStringLiteral("ssconvert"),
                               {QStringLiteral("-S"), f, dir.filePath(QStringLiteral("out-%s.csv"))});
        p.waitForFinished(120000);
        // The exit code is added so that a run failing without a message still leaves a non-empty
        // entry.
        out << QString::fromUtf8(p.readAllStandardError()).trimmed() +
                   (p.exitCode() ? QStringLiteral(" (exit %1)").arg(p.exitCode()) : QString());
    }
    return out;
}

// Numbering restarts at c0 in each call, so give each call a fresh outDir: a file left there would
// count as this call's result.
QStringList libreOfficeConvert(const QStringList& files, const QString& filter, const QString& outDir) {
    QTemporaryDir profile, dir;
    QStringList inputs;
    for (int i = 0; i < files.size(); ++i) {
        const QString sub = dir.filePath(QStringLiteral("in%1").arg(i));
        QDir().mkpath(sub);
        const QString copy = sub + QStringLiteral("/c%1.").arg(i) + QFileInfo(files[i]).suffix();
        QFile::copy(files[i], copy);
        inputs.append(copy);
    }
    QDir().mkpath(outDir);
    QProcess p;
    fx::test::startOutside(p, QStringLiteral("soffice"),
                           QStringList{QStringLiteral("--headless"), profileUrl(profile),
                                       QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                                       outDir} +
                               inputs);
    p.waitForFinished(600000);
    // The part before the first colon doubles as the output suffix: xls:MS Excel 97 gives xls,
    // hence c0.xls.
    const QString ext = filter.section(QLatin1Char(':'), 0, 0);
    QStringList result;
    for (int i = 0; i < files.size(); ++i) {
        const QString path = outDir + QStringLiteral("/c%1.").arg(i) + ext;
        result.append(QFileInfo::exists(path) ? path : QString());
    }
    return result;
}

} // namespace oracle
