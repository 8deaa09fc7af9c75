/*
 * Decides the outcome of a login or a password change and maps it to a message, leaving dialogs to
 * callbacks. The caller reads the stored form, passes it to logIn, then gives the outcome to
 * unlocks and messageOf; nothing here remembers the unlocked state, so the caller must keep it.
 * changePassword writes through the same INIT/WIN entry that the next login reads.
 */
#include "context/Login.h"

#include "base/Prompts.h"
#include "store/Password.h"
#include "store/SettingsFiles.h"

namespace fx {

namespace {
const QString kSection = QStringLiteral("INIT");
const QString kKey = QStringLiteral("WIN");
} // namespace

QString storedAdministratorPassword(const SettingsFiles& files) {
    return files.readDataText(kSection, kKey);
}

bool storeAdministratorPassword(SettingsFiles& files, const QString& storedForm) {
    return files.writeDataText(kSection, kKey, storedForm);
}

LoginOutcome logIn(bool unlocked, const QString& storedForm,
                   const std::function<std::optional<QString>()>& askPassword) {
    if (unlocked) return LoginOutcome::OpenAdministration;
    // A stored form of blanks alone counts as no password, so the dialog is not shown for it.
    if (storedForm.trimmed().isEmpty()) return LoginOutcome::NoPassword;
    const std::optional<QString> answer = askPassword();
    // No value means the dialog was closed and stays silent; an empty string is an answer and gets
    // a warning.
    if (!answer) return LoginOutcome::Cancelled;
    if (answer->isEmpty()) return LoginOutcome::EmptyAnswer;
    return password::check(*answer, storedForm) ? LoginOutcome::Unlocked : LoginOutcome::WrongPassword;
}

// OpenAdministration counts because logIn returns it only when the program was unlocked already.
bool unlocks(LoginOutcome outcome) {
    return outcome == LoginOutcome::OpenAdministration || outcome == LoginOutcome::NoPassword ||
           outcome == LoginOutcome::Unlocked;
}

std::optional<OutcomeMessage> messageOf(LoginOutcome outcome) {
    switch (outcome) {
    case LoginOutcome::NoPassword:
        return OutcomeMessage{QStringLiteral("Administrare"),
                              QStringLiteral("\rATENTIE!\rNu aveti nicio parola!"), kind::Warning};
    case LoginOutcome::EmptyAnswer:
        return OutcomeMessage{QStringLiteral("Bine ati venit!"),
                              QStringLiteral("Nu aveti dreptul sa modificati datele!"), kind::Warning};
    case LoginOutcome::WrongPassword:
        return OutcomeMessage{QStringLiteral("Greseala!"), QStringLiteral("PAROLA INCORECTA !"), kind::Error};
    case LoginOutcome::OpenAdministration:
    case LoginOutcome::Cancelled:
    case LoginOutcome::Unlocked:
        break;
    }
    return std::nullopt;
}

QString passwordRemovalTitle() {
    return QStringLiteral("Eroare la completare");
}
QString passwordRemovalQuestion() {
    return QStringLiteral("ATENTIE !\rDoriti sa dezactivati parola de administrator?");
}

PasswordChangeOutcome changePassword(const QString& newPassword, const QString& again,
                                     const std::function<bool()>& confirmRemoval, SettingsFiles& files) {
    // Compared before the test for empty, so "abc" with an empty second field is a mismatch and
    // cannot lead to the removal.
    if (newPassword != again) return PasswordChangeOutcome::Mismatch;
    if (newPassword.isEmpty()) {
        if (!confirmRemoval()) return PasswordChangeOutcome::RemovalDeclined;
        return storeAdministratorPassword(files, QString()) ? PasswordChangeOutcome::Removed
                                                            : PasswordChangeOutcome::NotStored;
    }
    const QString stored = password::protect(newPassword);
    // An empty result of protect must not be written: the empty form means no password, so storing
    // it would remove the protection instead of changing it.
    if (stored.isEmpty() || !storeAdministratorPassword(files, stored))
        return PasswordChangeOutcome::NotStored;
    return PasswordChangeOutcome::Changed;
}

// After a removal both fields are empty already, and after a mismatch or a failed write the typed
// texts stay for another try.
bool clearsFields(PasswordChangeOutcome outcome) {
    return outcome == PasswordChangeOutcome::Changed;
}

std::optional<OutcomeMessage> messageOf(PasswordChangeOutcome outcome) {
    switch (outcome) {
    case PasswordChangeOutcome::Mismatch:
        return OutcomeMessage{QStringLiteral("Eroare la completare"),
                              QStringLiteral("Nu ati scris parola noua la fel in cele doua casute !"),
                              kind::Error, true};
    case PasswordChangeOutcome::Changed:
        return OutcomeMessage{QStringLiteral("Confirmare"),
                              QStringLiteral("\rParola a fost schimbata cu succes!"), kind::Information};
    case PasswordChangeOutcome::NotStored:
        return OutcomeMessage{
            QStringLiteral("Schimbare parola"),
            QStringLiteral("\rParola nu a putut fi memorata!\rParola veche ramane valabila."), kind::Error};
    // A removal, confirmed or declined, shows nothing more, as the clerk has just answered the
    // question about it.
    case PasswordChangeOutcome::Removed:
    case PasswordChangeOutcome::RemovalDeclined:
        break;
    }
    return std::nullopt;
}

// Outcomes without a message pass through silently, so the result of either messageOf can be
// handed over unchecked.
void showOutcome(const std::optional<OutcomeMessage>& message, Prompts& prompts) {
    if (message) prompts.message(message->title, message->text, button::Ok, message->kind);
}

} // namespace fx
