#pragma once
// The options of a fornixa-cli command: "--name value" pairs and "--flag" switches, in any order.
//
//   CommandOptions o(args, {"--from", "--to", "--date"}, {"--same-number"});
//   if (!o.ok() || !o.has("--from")) return usage(env, "number-decisions");
//   qint64 from = o.number("--from");            // -1 (and !ok()) when it is no whole number
//   QDate d = o.date("--date", today);           // dd.MM.yyyy; invalid (and !ok()) when malformed

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace fx::cli {

class CommandOptions {
public:
    // Everything that is not one of the options given (a stray word, an option twice, a value
    // missing) makes ok() false. Words before the first option are the positional words.
    CommandOptions(const QStringList& args, const QStringList& valued, const QStringList& flags = {});

    bool ok() const { return ok_; }
    const QStringList& words() const { return words_; }
    bool has(const QString& option) const { return values_.contains(option) || flags_.contains(option); }
    QString text(const QString& option, const QString& otherwise = {}) const {
        return values_.value(option, otherwise);
    }
    // A whole number of at most ten digits (a leading "-" allowed); otherwise ok() turns false.
    qint64 number(const QString& option, qint64 otherwise = 0);
    // A date dd.MM.yyyy; otherwise ok() turns false.
    QDate date(const QString& option, const QDate& otherwise);

private:
    bool ok_ = true;
    QStringList words_;
    QHash<QString, QString> values_;
    QStringList flags_;
};

} // namespace fx::cli
