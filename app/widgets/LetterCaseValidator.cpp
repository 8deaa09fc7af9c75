/*
 * Puts the whole text through the letter case first and the comma-below folding second, then
 * accepts or refuses it by what the code page can hold.
 */
#include "app/widgets/LetterCaseValidator.h"

#include "base/Cp1250.h"

#include <QComboBox>
#include <QLineEdit>

namespace fx {

namespace {
QString inCase(const QString& text, LetterCaseValidator::Case c) {
    switch (c) {
    case LetterCaseValidator::Upper:
        return text.toUpper();
    case LetterCaseValidator::Lower:
        return text.toLower();
    case LetterCaseValidator::AsTyped:
        break;
    }
    return text;
}
} // namespace

QValidator::State LetterCaseValidator::validate(QString& input, int& pos) const {
    // The text is replaced whole or not at all: "maße" in capitals is "MASSE", 5 characters for 4,
    // so it stays as typed.
    const QString changed = cp1250::foldCommaBelow(inCase(input, case_));
    // a letter whose capital is longer ("ß") keeps its place for the caret
    if (changed.size() == input.size()) input = changed;
    (void)pos;
    return cp1250::representable(input) ? Acceptable : Invalid;
}

void LetterCaseValidator::fixup(QString& input) const {
    input = cp1250::foldCommaBelow(inCase(input, case_));
}

void LetterCaseValidator::install(QLineEdit* edit, Case letterCase) {
    // The edit is the validator's parent and deletes it.
    edit->setValidator(new LetterCaseValidator(letterCase, edit));
}

void LetterCaseValidator::install(QComboBox* combo, Case letterCase) {
    combo->setValidator(new LetterCaseValidator(letterCase, combo));
}

} // namespace fx
