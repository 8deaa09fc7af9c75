#pragma once
// Turns what the clerk types into capitals (or small letters) as it is typed, Romanian letters
// included: the text fields of the application windows keep their texts in one letter case.
// It also keeps out what the tables cannot hold: the comma-below letters become the cedilla
// letters the code page has, and a character outside the code page is not taken at all (typed or
// pasted), so a saved application can always be written.

#include <QValidator>

class QComboBox;
class QLineEdit;

namespace fx {

class LetterCaseValidator : public QValidator {
    Q_OBJECT
public:
    enum Case { Upper, Lower, AsTyped };
    explicit LetterCaseValidator(Case letterCase, QObject* parent = nullptr)
        : QValidator(parent), case_(letterCase) {}

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    // Sets a validator of that case on a line edit or an editable drop-down.
    static void install(QLineEdit* edit, Case letterCase);
    static void install(QComboBox* combo, Case letterCase);

private:
    Case case_;
};

} // namespace fx
