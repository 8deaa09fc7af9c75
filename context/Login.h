#pragma once
// The administrator's login and the change of the administrator password, as operations that
// return what happened; the windows ask for the input and show the outcome's message.
// The stored form of the password is INIT/WIN of the data-set settings file; empty means none.

#include <QString>

#include <functional>
#include <optional>

namespace fx {

class Prompts;
class SettingsFiles;

// A message an outcome shows: title, text, kind (see Prompts.h), with the "&OK" button.
struct OutcomeMessage {
    QString title;
    QString text;
    int kind = 0;
    bool beep = false; // one more beep after the message
};

// The stored form of the administrator password, and writing it (empty removes the password).
QString storedAdministratorPassword(const SettingsFiles& files);
bool storeAdministratorPassword(SettingsFiles& files, const QString& storedForm);

enum class LoginOutcome {
    OpenAdministration, // already unlocked: the administration window opens
    NoPassword,         // no password set: warned, unlocked
    Cancelled,          // the clerk closed the password dialog: nothing happens
    EmptyAnswer,        // nothing typed: warned, stays locked
    WrongPassword,      // stays locked
    Unlocked,           // the right password
};

// The "Administrare" button. askPassword shows the login dialog (nullopt when cancelled); it is
// called only when a password is set and the program is still locked.
LoginOutcome logIn(bool unlocked, const QString& storedForm,
                   const std::function<std::optional<QString>()>& askPassword);

// Whether the program is unlocked after the outcome (given that it was locked before it).
bool unlocks(LoginOutcome outcome);
std::optional<OutcomeMessage> messageOf(LoginOutcome outcome);

enum class PasswordChangeOutcome {
    Mismatch,        // the two fields differ
    Changed,         // the new password is stored; the fields are emptied
    Removed,         // both empty and the removal confirmed: no password from now on
    RemovalDeclined, // both empty and the removal refused: nothing changes
    NotStored,       // the settings file could not be written: the old password still holds
};

// The question asked before the password is removed (kind warning, "&Da"/"&Nu").
QString passwordRemovalTitle();
QString passwordRemovalQuestion();

// The "&Schimba parola" button with the texts of "Parola noua" and "Inca odata".
// confirmRemoval asks passwordRemovalQuestion(); it is called only when both fields are empty.
PasswordChangeOutcome changePassword(const QString& newPassword, const QString& again,
                                     const std::function<bool()>& confirmRemoval, SettingsFiles& files);

// Whether the two fields are emptied after the outcome.
bool clearsFields(PasswordChangeOutcome outcome);
std::optional<OutcomeMessage> messageOf(PasswordChangeOutcome outcome);

// Shows the outcome's message, if any, through the prompts.
void showOutcome(const std::optional<OutcomeMessage>& message, Prompts& prompts);

} // namespace fx
