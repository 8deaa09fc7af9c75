/*
 * Forces the text of line edits and combo boxes to one letter case by rewriting it during
 * validation.
 */
#include "register/ui/LetterCaseValidator.h"

#include <QComboBox>
#include <QLineEdit>

namespace fx {

QValidator::State LetterCaseValidator::validate(QString& input, int& pos) const {
    const QString changed = case_ == Upper ? input.toUpper() : input.toLower();
    // a letter whose capital is longer ("ß") keeps its place for the caret
    if (changed.size() == input.size()) input = changed;
    (void)pos;
    // The text is rewritten rather than refused, so no keystroke is blocked.
    return Acceptable;
}

void LetterCaseValidator::fixup(QString& input) const {
    input = case_ == Upper ? input.toUpper() : input.toLower();
}

void LetterCaseValidator::install(QLineEdit* edit, Case letterCase) {
    // The edit is the validator's parent and deletes it.
    edit->setValidator(new LetterCaseValidator(letterCase, edit));
}

void LetterCaseValidator::install(QComboBox* combo, Case letterCase) {
    combo->setValidator(new LetterCaseValidator(letterCase, combo));
}

} // namespace fx
