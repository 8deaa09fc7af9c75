#pragma once
// The application list "Lista Cereri": the clerk's desk for the working month. It lists the
// month's applications (search by name in Edit1, sort by a click on a column title), opens the
// add/modify window, deletes applications, sets the date or the months of aid of many at once,
// copies applications from another month or deletes those also in another month, exports the
// grid and writes the persons file.
//
//   TCereriF& list = ...;   // made once at start, reused
//   list.execute();         // the list of the working month, shown modally
//
// Tests drive it without exec(): prepare(), then the buttons, then finish().

#include "register/ApplicationList.h"
#include "reports/ApplicationDocuments.h"
#include "reports/Decisions.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace fx {

class AppContext;
class ApplicationEditor;
class ApplicationListModel;
class GridExportDialog;
struct GridExportData;
class TAddLuna;
class TAlegeCere;
class TContor;
class TFNrLuni;
class TAlegeNrDisp;
class TListDispF;
class TListareF;
class TTipStatF;
class TNrCereriF;
class TNrDispozF;

class TCereriF : public QDialog {
    Q_OBJECT
public:
    // The month chooser of the two month buttons (TAddLuna unless a test sets another): the
    // caption, then the chosen month text, or nullopt when the clerk gave up.
    using MonthChooser = std::function<std::optional<QString>(const QString& caption)>;

    // contor: the program's progress window (null: one of its own).
    explicit TCereriF(AppContext& ctx, QWidget* parent = nullptr, TContor* contor = nullptr);
    ~TCereriF() override;

    // Opens the list of the working month, shows it modally and closes the list again.
    int execute();
    // The opening without exec(): the list read in the default order, the count shown, the
    // buttons set. finish() closes the list.
    void prepare();
    void finish();

    void setEditor(std::unique_ptr<ApplicationEditor> editor);
    void setMonthChooser(MonthChooser chooser) { chooseMonth_ = std::move(chooser); }

    // The list and its grid.
    ApplicationList& list() { return list_; }
    QTableView* grid() const { return grid_; }
    ApplicationListModel* model() const { return model_; }
    // NRCRT of the selected application; 0 when none.
    qint64 selectedNrcrt() const;
    int selectedRow() const;
    // The data of the grid as it is shown, for the export.
    GridExportData exportData() const;

    // The dialogs the window opens (made with it, reused).
    TNrCereriF& dateDialog() { return *dateDialog_; }
    TFNrLuni& monthsDialog() { return *monthsDialog_; }
    GridExportDialog& exportDialog() { return *exportDialog_; }
    TContor& progressWindow() { return *contor_; }
    TAddLuna& monthChooser() { return *addLuna_; }
    TNrDispozF& decisionNumberingDialog() { return *nrDispozDialog_; }
    TListDispF& decisionRangeDialog() { return *listDispDialog_; }
    TAlegeCere& referateDialog() { return *alegeCereDialog_; }
    TTipStatF& selectionDialog() { return *tipStatDialog_; }
    TAlegeNrDisp& singleDecisionDialog() { return *alegeNrDispDialog_; }

    // The handlers of the buttons, by the controls' names.
    void BitBtn1Click();                        // "&Adauga cerere"
    void EditCerereBClick();                    // "&Modifica cerere"
    void DelCerereBClick();                     // "&Sterge cerere"
    void BitBtn8Click();                        // "Modifica &Data cereri"
    void BitBtn4Click();                        // "Modifica Nr.luni ajutor"
    void BitBtn5Click();                        // "&Numeroteaza dispozitiile"
    void decisionsClick(DecisionStatus status); // the separate decisions of "Listeaza Dispozitii"
    void paperClick(ApplicationPaper paper); // "Listeaza cerere": "Anexa 26", "Anexa 2 - Forma prescurtata"
    void AnchAddClick();                     // "Anchete": "Adauga"
    void AnchShowClick();                    // "Arata"
    void AnchDelClick();                     // "Sterge"
    void BitBtn10Click();                    // "Listeaza Re&ferate"
    void BitBtn9Click();                     // "E&xporta tabel"
    void BitBtn12Click();                    // "Adau&ga cereri din alta luna"
    void BitBtn13Click();                    // "Sterge cereri din alta luna"
    void BitBtn14Click();                    // "Export DBF persoane"
    void BitBtn7Click();                     // "Situatie Plati"
    void singleDecisionClick();              // "Listeaza Dispozitii": "Dispozitie Unica de Stabilire"
    void titleClicked(int section);
    void searchChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QPushButton* button(const char* name, const QString& caption);
    // Reads the list again and selects the application (the first row when it is not shown);
    // last: the last row instead.
    void reread(qint64 select);
    void rereadToLast();
    void selectRow(int row);
    void showCount();
    void updateButtons();
    void modifyIfEnabled();

    AppContext& ctx_;
    ApplicationList list_;
    ApplicationListModel* model_ = nullptr;
    std::unique_ptr<ApplicationEditor> editor_;
    MonthChooser chooseMonth_;
    TNrCereriF* dateDialog_ = nullptr;
    TFNrLuni* monthsDialog_ = nullptr;
    GridExportDialog* exportDialog_ = nullptr;
    TContor* contor_ = nullptr;
    TAddLuna* addLuna_ = nullptr;
    TNrDispozF* nrDispozDialog_ = nullptr;
    TListDispF* listDispDialog_ = nullptr;
    TAlegeCere* alegeCereDialog_ = nullptr;
    TTipStatF* tipStatDialog_ = nullptr;
    TListareF* listare_ = nullptr;
    TAlegeNrDisp* alegeNrDispDialog_ = nullptr;

    QLabel* heading_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* month_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* listCerere_ = nullptr;
    QPushButton* anchAdd_ = nullptr;
    QPushButton* anchShow_ = nullptr;
    QPushButton* anchDel_ = nullptr;
    QPushButton* dateButton_ = nullptr;
    QPushButton* numberButton_ = nullptr;
};

} // namespace fx
