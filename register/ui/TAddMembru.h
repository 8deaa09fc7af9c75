#pragma once
// The member dialog "Date membru": one household member's name, personal code, income and role.
// Made once and reused: its fields keep the last values unless the caller or Goleste sets them.
//
//   dlg.setMember(proposedMember(...));      // the caller's defaults
//   if (dlg.ask("Adauga membru", 0)) addMember(db, table, counters, nrcrt, dlg.member());
//
// Controls by objectName: Titular, CNP, Venit, Calitate, Goleste, BitBtn1 ("Memoreaza"),
// BitBtn2 ("Inchide").

#include "register/Members.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace fx {

class Prompts;
class TCNPEdit;
class TNumericF;

class TAddMembru : public QDialog {
    Q_OBJECT
public:
    // codeInUse: the duplicate check of "Memoreaza" (the code, the NROM of the member being
    // changed or 0) -> the application that already has the code, if any.
    using CodeCheck = std::function<std::optional<MemberClash>(const QString& cnp, qint64 exceptNrom)>;

    TAddMembru(Prompts& prompts, CodeCheck codeInUse, QWidget* parent = nullptr);

    // The fields, as the caller proposes them (the role selected by its text).
    void setMember(const Member& m);
    // The four fields as typed (the name cleaned once "Memoreaza" passed).
    Member member() const;

    // Shows the dialog modally with the caption ("Adauga membru" or "Modificare membru") for the
    // member nrom (0 for a new one); true when "Memoreaza" saved. With Goleste ticked, an opening
    // captioned "Adauga membru" starts with empty fields and "beneficiar".
    bool ask(const QString& caption, qint64 nrom);

protected:
private:
    void clearFields();
    void memoreazaClicked();

    Prompts& prompts_;
    CodeCheck codeInUse_;
    qint64 nrom_ = 0;
    QLineEdit* titular_;
    TCNPEdit* cnp_;
    TNumericF* venit_;
    QComboBox* calitate_;
    QCheckBox* goleste_;
    QPushButton* memoreaza_;
    QPushButton* inchide_;
};

} // namespace fx
