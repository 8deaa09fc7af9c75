#pragma once
// The Prompts of the tests: it answers from a script, in order, records every message and balloon,
// and fails the running test on anything it was not told to expect, and (when it is destroyed or
// verify() is called) on expected steps that never came.
//
//     ScriptedPrompts prompts;
//     prompts.expectMessage("Raport AJPIS", "\rCompletati la Administrare denumirea UAT!").answer(1);
//     prompts.expectMessage("CNP existent", "Exista deja ...").buttons(button::Yes |
//     button::No).answer(result::No); prompts.expectBalloon("Luna aleasa exista deja!", "Luna");
//     prompts.expectFolder().answer(dir.path());
//     prompts.expectInput("Transmitere salvare").cancel();
//     ... run the window or operation ...
//     QCOMPARE(prompts.messages().size(), 2);
//
// A message step without answer() answers with its only button's result, or 2 (as Escape) when
// the message has several buttons. An unexpected message is answered 2, an unexpected folder or
// file choice with an empty path, an unexpected input box as cancelled, an unexpected "open" as
// failed.

#include "base/Prompts.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <source_location>

namespace fx::test {

class ScriptedPrompts final : public Prompts {
public:
    enum class What { Message, Balloon, Folder, OpenFile, SaveFile, Input, OpenInDesktop };

    // One expected interaction; the setters refine what it expects and what it answers.
    class Step {
    public:
        Step& answer(int result);          // a message's result
        Step& answer(const QString& text); // the chosen folder or file, the text typed
        Step& answer(const char* text) { return answer(QString::fromUtf8(text)); }
        Step& cancel();                // a choice or input box given up
        Step& refuse();                // openInDesktop() fails
        Step& buttons(int flags);      // the message must have exactly these buttons
        Step& kind(int kindOfMessage); // and be of this kind
        Step& containing();            // the text given is a part of the message, not all of it
        Step& ofExistingFile();        // openInDesktop(): the path is a file that exists by then

    private:
        friend class ScriptedPrompts;
        What what = What::Message;
        QString title;   // message title / caption; empty: any
        QString text;    // message or balloon text; path to open; empty: any
        QString control; // a balloon's control objectName; empty: any
        bool partialText = false;
        std::optional<int> result;
        std::optional<int> wantButtons;
        std::optional<int> wantKind;
        std::optional<QString> reply; // nullopt: cancelled
        bool openSucceeds = true;
        bool mustExist = false;
        std::source_location where;
        QString describe() const;
    };

    struct Message {
        QString title, text;
        int buttons = 0, kind = 0, answer = 0;
    };
    struct Balloon {
        QString text;
        QString control; // objectName of the control it pointed at
        QPointer<QWidget> widget;
    };

    ScriptedPrompts() = default;
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    Step& expectMessage(const QString& title, const QString& text,
                        std::source_location where = std::source_location::current());
    Step& expectBalloon(const QString& text, const QString& controlName = {},
                        std::source_location where = std::source_location::current());
    Step& expectFolder(const QString& caption = {},
                       std::source_location where = std::source_location::current());
    Step& expectOpenFile(const QString& caption = {},
                         std::source_location where = std::source_location::current());
    Step& expectSaveFile(const QString& caption = {},
                         std::source_location where = std::source_location::current());
    Step& expectInput(const QString& title = {},
                      std::source_location where = std::source_location::current());
    Step& expectOpenInDesktop(const QString& path = {},
                              std::source_location where = std::source_location::current());

    // Fails the test for every expected step not yet seen, then forgets them. The destructor
    // calls it too.
    void verify();
    // Where failures go (default: QTest::qFail at the script line); for testing this class.
    using FailureHandler = std::function<void(const QString& why, const char* file, int line)>;
    void setFailureHandler(FailureHandler handler) { onFailure_ = std::move(handler); }
    // Steps still waiting.
    int pending() const { return int(script_.size()); }

    const QList<Message>& messages() const { return messages_; }
    const QList<Balloon>& balloons() const { return balloons_; }
    const QStringList& opened() const { return opened_; } // paths given to openInDesktop()
    // Every interaction so far in one line each, for a failure message.
    QString transcript() const;

    int message(const QString& title, const QString& text, int buttons, int kind) override;
    void balloon(const QString& text, QWidget* at) override;
    QString chooseFolder(const QString& caption, const QString& startFolder) override;
    QString openFile(const QString& caption, const QString& startPath, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& startPath, const QString& filter) override;
    std::optional<QString> inputBox(const QString& title, const QString& label, const QString& initial,
                                    bool password = false) override;
    bool openInDesktop(const QString& path) override;

private:
    Step& add(What what, const std::source_location& where);
    // The next step when it is of this kind and matches; otherwise fails the test and gives null.
    std::optional<Step> take(What what, const QString& seen,
                             const std::function<QString(const Step&)>& mismatch);
    void fail(const QString& why, const std::source_location& where = std::source_location::current());
    std::optional<QString> choice(What what, const QString& label, const QString& caption);

    std::deque<Step> script_;
    QList<Message> messages_;
    QList<Balloon> balloons_;
    QStringList opened_;
    QStringList log_;
    FailureHandler onFailure_;
};

} // namespace fx::test
