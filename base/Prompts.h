#pragma once
// The one seam between the program and the clerk or the desktop. Windows ask their questions and
// show their messages through it; production uses the program's own dialogs (app/RealPrompts),
// tests a scripted fake (tests/support/ScriptedPrompts) that answers in order and records everything.
// Nothing else in the program opens a message box, a file dialog or the desktop's "open" action.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace fx {

// Kinds of message (the last argument of message()): each has its caption, colours and icon.
namespace kind {
inline constexpr int Warning = 0;      // "Atentie !"
inline constexpr int Error = 1;        // "Eroare" (any value other than 0, 2, 3 is an error)
inline constexpr int Information = 2;  // "Informatie"
inline constexpr int Confirmation = 3; // "Confirmare"
} // namespace kind

// Buttons of a message, a set of flags; and the results of pressing them.
namespace button {
inline constexpr int Yes = 1;    // "&Da"     -> 6
inline constexpr int No = 2;     // "&Nu"     -> 7
inline constexpr int Ok = 4;     // "&OK"     -> 1
inline constexpr int Cancel = 8; // "&Renunt" -> 2
} // namespace button
namespace result {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2; // also Escape, and a message without buttons
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace result

class Prompts {
public:
    virtual ~Prompts() = default;

    // The message dialog: title line, text ("\r" is a line break), button flags, kind -> result.
    virtual int message(const QString& title, const QString& text, int buttons, int kind) = 0;

    // A refused input: the balloon "Problema !" with the text, pointing at the control.
    virtual void balloon(const QString& text, QWidget* at) = 0;

    // The folder browser; empty when the clerk cancels.
    virtual QString chooseFolder(const QString& caption, const QString& startFolder) = 0;
    // File dialogs (filter as "Fisiere Excel (*.xls);;Toate (*)"); empty when cancelled.
    virtual QString openFile(const QString& caption, const QString& startPath, const QString& filter) = 0;
    virtual QString saveFile(const QString& caption, const QString& startPath, const QString& filter) = 0;

    // A one-line question; nullopt when cancelled. With password set the text is hidden.
    virtual std::optional<QString> inputBox(const QString& title, const QString& label,
                                            const QString& initial, bool password = false) = 0;

    // The desktop's "open" action on a file, folder or program; false when it could not be started.
    virtual bool openInDesktop(const QString& path) = 0;

    // Shorthands used all over the program.
    bool ask(const QString& title, const QString& text, int kindOfMessage = kind::Confirmation) {
        return message(title, text, button::Yes | button::No, kindOfMessage) == result::Yes;
    }
    void error(const QString& title, const QString& text) { message(title, text, button::Ok, kind::Error); }
    void info(const QString& title, const QString& text) {
        message(title, text, button::Ok, kind::Information);
    }
    void warning(const QString& title, const QString& text) {
        message(title, text, button::Ok, kind::Warning);
    }
};

} // namespace fx
