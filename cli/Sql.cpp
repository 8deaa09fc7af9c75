// fornixa-cli sql [--write] QUERY [PARAM...]: one SQL statement over the data folder's tables,
// the PARAMs as its bound values (text; SQLite compares them with numeric columns as numbers).
// The rows go to stdout as CSV with a header line, UTF-8, quoted as RFC 4180 says. Without
// --write only statements that change nothing are run.

#include "cli/CliCommand.h"
#include "cli/CliContext.h"

#include "base/Error.h"
#include "cli/DataFolderInUse.h"

#include "store/DataStore.h"
#include "store/sql/Database.h"

#include <QIODevice>

#include <sqlite3.h>

#include <cmath>

namespace fx::cli {

namespace {

QString csvField(const QVariant& v) {
    QString text;
    if (!v.isValid() || v.isNull()) return text;
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        text = std::fabs(d) < 1e15 ? QString::number(d, 'g', 15) : QString::number(d, 'f', 0);
        break;
    }
    case QMetaType::QByteArray:
        text = QString::fromLatin1(v.toByteArray().toHex());
        break;
    default:
        text = v.toString();
    }
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QString csvLine(const QVariantList& values) {
    QStringList fields;
    for (const QVariant& v : values)
        fields << csvField(v);
    return fields.join(QLatin1Char(','));
}

// The same text as csvField, in UTF-8 from the value as SQLite holds it.
void appendCsvField(QByteArray& out, const sql::ValueView& v) {
    switch (v.type) {
    case sql::ValueView::Null:
        return;
    case sql::ValueView::Integer:
        out += QByteArray::number(v.integer);
        return;
    case sql::ValueView::Text: {
        const QByteArrayView b = v.bytes;
        if (b.indexOf(',') < 0 && b.indexOf('"') < 0 && b.indexOf('\n') < 0 && b.indexOf('\r') < 0) {
            out += b;
            return;
        }
        out += '"';
        for (const char ch : b) {
            if (ch == '"') out += '"';
            out += ch;
        }
        out += '"';
        return;
    }
    default:
        out += csvField(v.toVariant()).toUtf8();
    }
}

int noteAttach(void* seen, int action, const char*, const char*, const char*, const char*) {
    if (action == SQLITE_ATTACH || action == SQLITE_DETACH) *static_cast<bool*>(seen) = true;
    return SQLITE_OK;
}

struct Kind {
    bool prepared = false;
    bool readOnly = false;
    QStringList columns; // of the rows it returns
};

// What the statement would do, found by preparing it on its own. ATTACH counts as a change: it
// creates the file it names.
Kind inspect(sql::Database& db, const QString& statement) {
    bool attaches = false;
    sqlite3_set_authorizer(db.handle(), noteAttach, &attaches);
    const QByteArray text = statement.toUtf8();
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &st, nullptr);
    sqlite3_set_authorizer(db.handle(), nullptr, nullptr);
    Kind k;
    if (rc != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return k;
    }
    k.prepared = true;
    k.readOnly = sqlite3_stmt_readonly(st) && !attaches;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        k.columns << QString::fromUtf8(sqlite3_column_name(st, i));
    sqlite3_finalize(st);
    return k;
}

int sqlCommand(Env& env, const QStringList& argsIn) {
    QStringList args = argsIn;
    bool write = false;
    if (!args.isEmpty() && args.first() == QStringLiteral("--write")) {
        write = true;
        args.removeFirst();
    }
    if (args.isEmpty()) return usage(env, QStringLiteral("sql"));
    const QString statement = args.takeFirst();
    QVariantList params;
    for (const QString& p : args)
        params << p;

    const DataFolderChoice choice = dataFolderInUse(env);
    try {
        recoverDataFolder(env, choice.folder); // an interrupted change undone first
        sql::Database db;
        QStringList failures;
        db.attachFolder(choice.folder, &failures);
        for (const QString& f : failures)
            env.err << "warning: not attached: " << f << Qt::endl;

        const Kind kind = inspect(db, statement);
        if (!kind.prepared) db.query(statement, params); // throws with SQLite's reason
        if (!write && !kind.readOnly)
            return refuse(env, QStringLiteral("the statement may change data: run it with --write"));
        if (kind.columns.isEmpty() && write) {
            const qint64 n = db.exec(statement, params);
            env.out << n << " rows changed" << Qt::endl;
            return 0;
        }
        env.out << csvLine(QVariantList(kind.columns.begin(), kind.columns.end())) << '\n';
        env.out.flush();
        // the rows written as UTF-8 bytes in large pieces, without a QString per value
        QByteArray lines;
        auto put = [&] {
            if (QIODevice* device = env.out.device())
                device->write(lines);
            else
                env.out << QString::fromUtf8(lines);
            lines.resize(0);
        };
        db.forEachView(statement, params, [&](const sql::RowView& row) {
            for (int i = 0; i < row.count(); ++i) {
                if (i) lines += ',';
                appendCsvField(lines, row.at(i));
            }
            lines += '\n';
            if (lines.size() >= 1 << 16) put();
            return true;
        });
        put();
        env.out.flush();
    } catch (const Error& e) {
        return refuse(env, errorText(e));
    }
    return 0;
}

} // namespace

FX_CLI_COMMAND("sql", "[--write] QUERY [PARAM...]", sqlCommand);

} // namespace fx::cli
