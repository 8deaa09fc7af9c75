#pragma once
// The working-period window "Perioada in lucru": the month list of the data set (ComboBox1,
// "Luna in lucru"), whose selected entry is the candidate working month, and the buttons
// "&Adauga luna" (BitBtn1), "&Sterge luna" (BitBtn2), "&Renunta si inchide" (BitBtn4; Escape),
// "&Memoreaza si inchide" (BitBtn5) and "Import dosare din VMG sau ASF" (ImportB, a pop-up menu).
//
// Adding or deleting a month makes a new working month at once (AppContext::setWorkingMonth),
// so "&Renunta si inchide" after adding keeps the new month as the working month while Luni.lst
// stays as it was; "&Memoreaza si inchide" writes the list and makes the selected entry the
// working month. The import menu's items (ImportVMG "Import din VMG", ImportASF "Import din ASF")
// ask for the other register's save and import its households into the working month.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace fx {

class AppContext;
class TAdaugaF;
class TContor;
enum class ImportSource;

class TPerioadaF : public QDialog {
    Q_OBJECT
public:
    explicit TPerioadaF(AppContext& ctx, QWidget* parent = nullptr);
    // The progress window of the imports (none: no progress shown).
    void setContor(TContor* contor) { contor_ = contor; }

    // Reads Luni.lst (when it exists), selects the working month, shows the window modally.
    int execute();
    // The first part alone: the list read again and the working month selected.
    void loadMonths();

    // The entries of the list, in their order.
    QStringList months() const;

private:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn5Click();
    void ImportdinVMG1Click();
    void ImportdinASF1Click();
    void importFrom(ImportSource source);
    void showMonths(const QStringList& months, const QString& selected);

    AppContext& ctx_;
    TAdaugaF* adauga_;
    QComboBox* list_;
    QPushButton* sterge_;
    TContor* contor_ = nullptr;
    QStringList loaded_; // Luni.lst as last read or written: what other computers changed since is kept
};

} // namespace fx
