#pragma once
// The "&Am ales" / "&Renunt" buttons of the choosing dialogs, right-aligned in one row: BitBtn1
// runs the dialog's check of the choice (which accepts the dialog when the choice is whole),
// BitBtn2 closes the dialog without a choice. Neither is a default button, so Enter in a field
// moves on (EnterMovesOn) instead of choosing.

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace fx {

struct ChoiceButtons {
    QPushButton* chosen = nullptr; // "BitBtn1"
    QPushButton* cancel = nullptr; // "BitBtn2"
    QHBoxLayout* row = nullptr;    // a stretch and both buttons, for the dialog's own layout
};

ChoiceButtons makeChoiceButtons(QDialog* dialog, const std::function<void()>& onChosen);

} // namespace fx
