/*
 * Splits the arguments into leading words, valued options and flags in one pass, then converts
 * values on request; since number and date can also clear ok_, callers must test ok() again after
 * reading them.
 */
#include "cli/CommandOptions.h"

#include <QRegularExpression>

namespace fx::cli {

CommandOptions::CommandOptions(const QStringList& args, const QStringList& valued, const QStringList& flags) {
    qsizetype i = 0;
    for (; i < args.size() && !args.at(i).startsWith(QStringLiteral("--")); ++i)
        words_ << args.at(i);
    for (; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (has(a)) {
            ok_ = false;
        } else if (valued.contains(a) && i + 1 < args.size()) {
            // The next argument is taken whatever it looks like: in "--from --to 5", "--to"
            // becomes the value of --from and the stray 5 clears ok_.
            values_.insert(a, args.at(++i));
        } else if (flags.contains(a)) {
            flags_ << a;
        } else {
            ok_ = false;
        }
    }
}

qint64 CommandOptions::number(const QString& option, qint64 otherwise) {
    if (!values_.contains(option)) return otherwise;
    static const QRegularExpression whole(QStringLiteral("^-?\\d{1,10}$"));
    const QString v = values_.value(option).trimmed();
    if (!whole.match(v).hasMatch()) {
        ok_ = false;
        return -1;
    }
    return v.toLongLong();
}

QDate CommandOptions::date(const QString& option, const QDate& otherwise) {
    if (!values_.contains(option)) return otherwise;
    const QDate d = QDate::fromString(values_.value(option).trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) ok_ = false;
    return d;
}

} // namespace fx::cli
