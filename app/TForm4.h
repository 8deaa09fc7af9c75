#pragma once
// The administration window "Administrare program": the town hall's identity and signatories, the
// bracket table of the heating aid, the supplement amounts, the server folder of network mode, the
// folder of automatic saves, the clerk's copies of the document templates and the administrator
// password. It edits the settings record of the context: "Memoreaza si inchide" checks and saves
// it, "&Recalculeaza cererile" saves it and recomputes the working month's applications; however
// the window closes, the record and the controls are read again from the settings files, so
// edits that were not saved are dropped.
//
//   TForm4 admin(ctx);                  // once, at start
//   admin.execute();                    // the main window's "Administrare"
//   if (admin.programMustEnd()) ...     // the server folder changed: end without the exit saves
//
// Controls by objectName as the clerk knows them: UAT, Localit, ComboBox1, CodFiscal, JudetC,
// JudAbr (hidden), CodJud, Edit7, SecretarN, ContabilN, IntocmitN, DirectorN, Lim1..Lim11,
// Cu1..Cu11, Cap1..Cap10, IndL, IndG, IndT, IndE, IndE2, CaleServer, CaleSalvari, ModiCaleB,
// DelCaleB, ModiSaveB, DelSaveB, ModeleB (with the menu items EditCerere, RefaCerere ...),
// Edit2, Edit3, SchimbaB, RecalcB, MemoBut.

#include "store/SettingsRecord.h"

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace fx {

class AppContext;
class TContor;
class TNumericF;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    // contor: the program's progress window; the window makes its own when none is given.
    explicit TForm4(AppContext& ctx, QWidget* parent = nullptr, TContor* contor = nullptr);

    // Shows the window modally with the context's record; returns when it has closed (the record
    // read again by then).
    int execute();

    // True once the server folder was changed or removed: the window has closed and the program
    // has to end now, without the exit saves (the new folder counts from the next start).
    bool programMustEnd() const { return programMustEnd_; }

    // The controls show the record.
    void showRecord(const SettingsRecord& record);
    // The record the controls hold (the two folders as the context has them).
    SettingsRecord recordOfControls() const;

    // For tests and the shell: the file name and the menu texts of each template.
    struct Template {
        QString menuPath;  // "Model Cerere/Forma completa"
        QString editName;  // objectName of "Modifica modelul"
        QString resetName; // objectName of "Refa modelul initial"
        QString name;      // in the messages
        QString fileName;  // in the data folder
    };
    static const QList<Template>& templates();

    void done(int result) override;

Q_SIGNALS:
    // A county was chosen (or the record shown again): the main window shows its item
    // "Raport AJPIS - BACAU" only while the county is BACAU.
    void countyChanged(bool showsBacauReport);

protected:
private:
    void build();
    QGroupBox* buildIdentity();
    QGroupBox* buildBrackets();
    QGroupBox* buildSupplements();
    QGroupBox* buildPassword();
    QGroupBox* buildFolders();
    QHBoxLayout* buildButtons();
    void orderFields();
    void MemoButClick();
    void RecalcBClick();
    void ModiCaleBClick();
    void DelCaleBClick();
    void ModiSaveBClick();
    void DelSaveBClick();
    void SchimbaBClick();
    void editTemplate(const Template& t);
    void resetTemplate(const Template& t);
    void JudetCChange(int index);
    void endProgram();

    AppContext& ctx_;
    TContor* contor_;
    bool programMustEnd_ = false;
    bool showing_ = false; // showRecord() is filling the controls

    QComboBox* uat_;
    QLineEdit* localit_;
    QComboBox* tipLoc_;
    QLineEdit* codFiscal_;
    QComboBox* judet_;
    QComboBox* judAbr_;
    QLineEdit* codJud_;
    QLineEdit* primar_;
    QLineEdit* secretar_;
    QLineEdit* contabil_;
    QLineEdit* intocmit_;
    QLineEdit* director_;
    std::array<TNumericF*, SettingsRecord::kBrackets> lim_{};
    std::array<TNumericF*, SettingsRecord::kBrackets> cu_{};
    std::array<QLabel*, SettingsRecord::kBrackets - 1> cap_{};
    TNumericF* indL_;
    TNumericF* indG_;
    TNumericF* indT_;
    TNumericF* indE_;
    TNumericF* indE2_;
    QLabel* caleServer_;
    QLabel* caleSalvari_;
    QLineEdit* edit2_;
    QLineEdit* edit3_;
    QPushButton* memoBut_;
};

} // namespace fx
