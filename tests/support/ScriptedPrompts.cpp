/*
 * Plays the user in tests: the test queues the prompts it expects with their answers, and the code
 * under test then calls message(), openFile() and the like. Each call goes through take(), which
 * compares it with the front of script_ and removes that step only on a match. Order therefore
 * matters, and a prompt that does not fit fails the test but still gets an answer. log_ collects
 * what was shown and is printed with each failure. Steps still queued at the end are reported by
 * verify(), which the destructor also runs.
 */
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace fx::test {

namespace {

// Line breaks are shown as escapes so that a prompt with a multi-line text takes one line in the
// transcript.
QString quoted(const QString& s) {
    QString out = s;
    out.replace(u'\r', QLatin1String("\\r"));
    out.replace(u'\n', QLatin1String("\\n"));
    return u'"' + out + u'"';
}

const char* nameOf(ScriptedPrompts::What w) {
    switch (w) {
    case ScriptedPrompts::What::Message:
        return "message";
    case ScriptedPrompts::What::Balloon:
        return "balloon";
    case ScriptedPrompts::What::Folder:
        return "folder choice";
    case ScriptedPrompts::What::OpenFile:
        return "open-file choice";
    case ScriptedPrompts::What::SaveFile:
        return "save-file choice";
    case ScriptedPrompts::What::Input:
        return "input box";
    case ScriptedPrompts::What::OpenInDesktop:
        return "open in the desktop";
    }
    return "?";
}

// What a message answers when the script does not say: its only button, or Escape.
int defaultAnswer(int buttons) {
    // The value is compared whole, not bit by bit, so a combination of buttons that equals none of
    // these constants gets Cancel.
    switch (buttons) {
    case button::Yes:
        return result::Yes;
    case button::No:
        return result::No;
    case button::Ok:
        return result::Ok;
    default:
        return result::Cancel;
    }
}

} // namespace

// ---- Step -------------------------------------------------------------------------------

ScriptedPrompts::Step& ScriptedPrompts::Step::answer(int r) {
    // The number is what message() returns; the overload with a string sets reply, which the file,
    // folder and input prompts return.
    result = r;
    return *this;
}
ScriptedPrompts::Step& ScriptedPrompts::Step::answer(const QString& t) {
    reply = t;
    return *this;
}
// An input box then returns no value, while the file and folder prompts return an empty string.
// message() does not look at reply, so a message is cancelled with answer(result::Cancel) instead.
ScriptedPrompts::Step& ScriptedPrompts::Step::cancel() {
    reply.reset();
    return *this;
}
// The step still matches and is used up; openInDesktop() just returns false to the code under
// test.
ScriptedPrompts::Step& ScriptedPrompts::Step::refuse() {
    openSucceeds = false;
    return *this;
}
// Without this call the buttons are not checked; with it they must be equal as a whole. kind()
// works the same way.
ScriptedPrompts::Step& ScriptedPrompts::Step::buttons(int flags) {
    wantButtons = flags;
    return *this;
}
ScriptedPrompts::Step& ScriptedPrompts::Step::kind(int k) {
    wantKind = k;
    return *this;
}
// Looked up when the open request arrives, not when the step is queued, so the code under test may
// create the file in between.
ScriptedPrompts::Step& ScriptedPrompts::Step::ofExistingFile() {
    mustExist = true;
    return *this;
}

// Loosens the text of messages and balloons only; a message's title must still be equal. An empty
// expected text then matches any text.
ScriptedPrompts::Step& ScriptedPrompts::Step::containing() {
    partialText = true;
    return *this;
}

QString ScriptedPrompts::Step::describe() const {
    QString d = QString::fromLatin1(nameOf(what));
    switch (what) {
    case What::Message:
        d += u' ' + quoted(title) + (partialText ? QStringLiteral(" containing ") : QStringLiteral(" / ")) +
             quoted(text);
        // Checks the test did not ask for are left out of the description.
        if (wantButtons) d += QStringLiteral(" buttons %1").arg(*wantButtons);
        if (wantKind) d += QStringLiteral(" kind %1").arg(*wantKind);
        break;
    case What::Balloon:
        d += u' ' + quoted(text) + (control.isEmpty() ? QString() : QStringLiteral(" at ") + control);
        break;
    case What::OpenInDesktop:
        if (!text.isEmpty()) d += u' ' + quoted(text);
        break;
    default:
        if (!title.isEmpty()) d += u' ' + quoted(title);
        break;
    }
    return d +
           QStringLiteral(" (expected at %1:%2)").arg(QString::fromUtf8(where.file_name())).arg(where.line());
}

// ---- script -----------------------------------------------------------------------------

ScriptedPrompts::~ScriptedPrompts() {
    verify();
}

// The reference points into script_ and is meant for chaining at once: take() removes the step
// when its prompt comes.
ScriptedPrompts::Step& ScriptedPrompts::add(What what, const std::source_location& where) {
    Step& s = script_.emplace_back();
    s.what = what;
    s.where = where;
    // Set but empty, which is an accepted prompt with no text. Only cancel() leaves it without a
    // value, and inputBox() passes that difference on.
    s.reply = QString();
    return s;
}

ScriptedPrompts::Step& ScriptedPrompts::expectMessage(const QString& title, const QString& text,
                                                      std::source_location where) {
    // The location is kept with the step, so a failure points to the expectation in the test
    // rather than to this class.
    Step& s = add(What::Message, where);
    s.title = title;
    s.text = text;
    return s;
}
ScriptedPrompts::Step& ScriptedPrompts::expectBalloon(const QString& text, const QString& controlName,
                                                      std::source_location where) {
    Step& s = add(What::Balloon, where);
    s.text = text;
    // An empty name accepts a balloon at any control.
    s.control = controlName;
    return s;
}
ScriptedPrompts::Step& ScriptedPrompts::expectFolder(const QString& caption, std::source_location where) {
    Step& s = add(What::Folder, where);
    // An empty caption accepts any; choice() applies this to the file, folder and input prompts
    // alike.
    s.title = caption;
    return s;
}
ScriptedPrompts::Step& ScriptedPrompts::expectOpenFile(const QString& caption, std::source_location where) {
    Step& s = add(What::OpenFile, where);
    s.title = caption;
    return s;
}
ScriptedPrompts::Step& ScriptedPrompts::expectSaveFile(const QString& caption, std::source_location where) {
    Step& s = add(What::SaveFile, where);
    s.title = caption;
    return s;
}
ScriptedPrompts::Step& ScriptedPrompts::expectInput(const QString& title, std::source_location where) {
    Step& s = add(What::Input, where);
    s.title = title;
    return s;
}
ScriptedPrompts::Step& ScriptedPrompts::expectOpenInDesktop(const QString& path, std::source_location where) {
    Step& s = add(What::OpenInDesktop, where);
    s.text = path;
    return s;
}

// Reports and returns, so the callers carry on and must still produce an answer. With onFailure_
// set, the failure goes there and QtTest does not record it.
void ScriptedPrompts::fail(const QString& why, const std::source_location& where) {
    const QByteArray message = (why + QStringLiteral("\n   so far:") +
                                (log_.isEmpty() ? QStringLiteral(" nothing") : u'\n' + transcript()))
                                   .toUtf8();
    if (onFailure_)
        onFailure_(QString::fromUtf8(message), where.file_name(), int(where.line()));
    else
        QTest::qFail(message.constData(), where.file_name(), int(where.line()));
}

void ScriptedPrompts::verify() {
    while (!script_.empty()) {
        // Copied because pop_front() destroys the original. Removing each step as it is reported
        // means a second call, such as the destructor's, does not report it again.
        const Step s = script_.front();
        script_.pop_front();
        fail(QStringLiteral("never shown: ") + s.describe(), s.where);
    }
}

QString ScriptedPrompts::transcript() const {
    QStringList lines;
    for (const QString& l : log_)
        lines << QStringLiteral("     ") + l;
    return lines.join(u'\n');
}

// Returns the matched step, or nothing after reporting a failure. mismatch says why a step does
// not fit and returns an empty string when it does.
std::optional<ScriptedPrompts::Step>
ScriptedPrompts::take(What what, const QString& seen, const std::function<QString(const Step&)>& mismatch) {
    if (script_.empty()) {
        // The failure comes before the log entry, so its transcript lists just what happened
        // earlier.
        fail(QStringLiteral("unexpected ") + seen);
        log_ << seen + QStringLiteral("  <- unexpected");
        return std::nullopt;
    }
    const Step& next = script_.front();
    // The kind is compared first, so mismatch sees only steps of its own kind. A message arriving
    // while a balloon is awaited gives "a message instead".
    QString why = next.what != what ? QStringLiteral("a %1 instead").arg(QString::fromLatin1(nameOf(what)))
                                    : mismatch(next);
    if (!why.isEmpty()) {
        // the step stays: the expected interaction may still come after this stray one
        fail(QStringLiteral("unexpected ") + seen + QStringLiteral("\n   the script waits for ") +
                 next.describe() + QStringLiteral("\n   (") + why + u')',
             next.where);
        log_ << seen + QStringLiteral("  <- unexpected");
        return std::nullopt;
    }
    // next refers to the front element, so it is copied before pop_front() removes it.
    Step s = next;
    script_.pop_front();
    log_ << seen;
    return s;
}

// ---- the Prompts ------------------------------------------------------------------------

int ScriptedPrompts::message(const QString& title, const QString& text, int buttons, int kind) {
    const QString seen = QStringLiteral("message %1 / %2 buttons %3 kind %4")
                             .arg(quoted(title), quoted(text))
                             .arg(buttons)
                             .arg(kind);
    const auto step = take(What::Message, seen, [&](const Step& s) -> QString {
        // The first difference found is the one reported, in the order title, text, buttons, kind.
        if (s.title != title) return QStringLiteral("another title");
        if (s.partialText ? !text.contains(s.text) : s.text != text) return QStringLiteral("another text");
        if (s.wantButtons && *s.wantButtons != buttons) return QStringLiteral("other buttons");
        if (s.wantKind && *s.wantKind != kind) return QStringLiteral("another kind");
        return {};
    });
    // Three cases: a scripted number is returned as it is, a matched step without one gives
    // defaultAnswer(), so a lone Ok button answers Ok, and an unexpected message gets Cancel
    // whatever its buttons are.
    const int answer = step ? step->result.value_or(defaultAnswer(buttons)) : result::Cancel;
    // Unexpected messages are recorded too, with the answer they got.
    messages_.append({title, text, buttons, kind, answer});
    return answer;
}

void ScriptedPrompts::balloon(const QString& text, QWidget* at) {
    // A balloon without a widget, or at an unnamed one, has an empty control name. It fails a step
    // that names a control and is shown as "?" in the transcript.
    const QString control = at ? at->objectName() : QString();
    const QString seen = QStringLiteral("balloon %1 at %2")
                             .arg(quoted(text), control.isEmpty() ? QStringLiteral("?") : control);
    take(What::Balloon, seen, [&](const Step& s) -> QString {
        if (s.partialText ? !text.contains(s.text) : s.text != text) return QStringLiteral("another text");
        if (!s.control.isEmpty() && s.control != control) return QStringLiteral("another control");
        return {};
    });
    balloons_.append({text, control, at});
}

// No value means either an unexpected prompt or a cancelled one; the failure has already been
// reported in the first case.
std::optional<QString> ScriptedPrompts::choice(What what, const QString& label, const QString& caption) {
    const QString seen = label + u' ' + quoted(caption);
    const auto step = take(what, seen, [&](const Step& s) -> QString {
        return !s.title.isEmpty() && s.title != caption ? QStringLiteral("another caption") : QString();
    });
    if (!step) return std::nullopt;
    return step->reply;
}

// A cancelled choice and an empty answer both come back as an empty string. The remaining
// arguments are ignored here and in the two file prompts, so a script cannot check them.
QString ScriptedPrompts::chooseFolder(const QString& caption, const QString&) {
    return choice(What::Folder, QStringLiteral("folder choice"), caption).value_or(QString());
}
QString ScriptedPrompts::openFile(const QString& caption, const QString&, const QString&) {
    return choice(What::OpenFile, QStringLiteral("open-file choice"), caption).value_or(QString());
}
QString ScriptedPrompts::saveFile(const QString& caption, const QString&, const QString&) {
    return choice(What::SaveFile, QStringLiteral("save-file choice"), caption).value_or(QString());
}
// Passes the missing value on, so the caller can tell Cancel from an empty text that was accepted.
std::optional<QString> ScriptedPrompts::inputBox(const QString& title, const QString&, const QString&, bool) {
    return choice(What::Input, QStringLiteral("input box"), title);
}

bool ScriptedPrompts::openInDesktop(const QString& path) {
    // Recorded before the check, so refused and unexpected requests are listed as well.
    opened_ << path;
    const auto step = take(What::OpenInDesktop, QStringLiteral("open in the desktop ") + quoted(path),
                           [&](const Step& s) -> QString {
                               // Compared after tidying, so "/a/b/../c.csv" matches "/a/c.csv".
                               // cleanPath() works on the text alone and does not follow links.
                               if (!s.text.isEmpty() && QDir::cleanPath(s.text) != QDir::cleanPath(path))
                                   return QStringLiteral("another path");
                               // A folder does not count as a file. As with other mismatches the
                               // step stays queued, so it can still match a later request for the
                               // same path.
                               if (s.mustExist && !QFileInfo(path).isFile())
                                   return QStringLiteral("no such file yet");
                               return QString();
                           });
    // False for an unexpected request as well as for a step marked with refuse().
    return step && step->openSucceeds;
}

} // namespace fx::test
