#pragma once
// The supplement dialog "Date Supliment": supplier, client code, POD and contract holder of the
// electricity (kind "E") or thermal energy (kind "T") supplement. Made once and reused.
//
//   dlg.prepare(SupplementKind::Electricity);       // clears the fields, fills the supplier list
//   dlg.setValues({...});                            // what the application holds
//   switch (dlg.showWith("Supliment Electrica")) { case Saved: ...; case Deleted: ...; }
//
// Controls by objectName: TitluC, Furnizor, CodClient, POD, Singura (panel SingGrad), Titular,
// CNP, MemoBut, DelBut, CloseBut.

#include "register/SupplementData.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace fx {

class Prompts;
class TCNPEdit;

class TSelSupliment : public QDialog {
    Q_OBJECT
public:
    enum Result { Cancelled, Saved, Deleted };
    // The duplicate-code look-up of "&Memoreaza" for the values typed.
    using CodeCheck = std::function<std::optional<SupplementClash>(SupplementKind, const SupplementData&)>;
    // The distinct suppliers of the kind, for the Furnizor list.
    using SupplierList = std::function<QStringList(SupplementKind)>;

    TSelSupliment(Prompts& prompts, CodeCheck codesInUse, SupplierList suppliers, QWidget* parent = nullptr);

    // Prepares for a kind: POD shown only for electricity, Singura only for electricity and
    // unticked, the supplier list refilled, the fields emptied.
    void prepare(SupplementKind kind);
    // The fields as the application holds them.
    void setValues(const SupplementData& data, bool onlySource);
    // What was typed (cleaned once "&Memoreaza" passed).
    SupplementData values() const;
    bool onlySource() const; // Singura

    // TitluC := title; modal; Saved, Deleted or Cancelled.
    Result showWith(const QString& title);

protected:
private:
    void memoClicked();
    void delClicked();

    Prompts& prompts_;
    CodeCheck codesInUse_;
    SupplierList suppliers_;
    SupplementKind kind_ = SupplementKind::Electricity;
    Result result_ = Cancelled;
    QLabel* titluC_;
    QComboBox* furnizor_;
    QLineEdit* codClient_;
    QLabel* podLabel_;
    QLineEdit* pod_;
    QWidget* singGrad_;
    QCheckBox* singura_;
    QLineEdit* titular_;
    TCNPEdit* cnp_;
    QPushButton* memoBut_;
    QPushButton* delBut_;
    QPushButton* closeBut_;
};

} // namespace fx
