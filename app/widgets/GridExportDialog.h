#pragma once
// The grid exporter: the dialog "Export Grila" that asks for the format ("Formatul e&xportat:")
// and whether to write a file ("Export &in fisier") or only look at the result ("&Numai
// vizualizare", a file of the documents folder opened in the desktop), and the export itself. The clipboard
// format puts the table in the clipboard and says "Tabelul a fost copiat in Clipboard!".
//
//   GridExportDialog& d = ...;                       // made once, reused
//   exportGridInteractive(d, prompts, ctx.folders.documents, progress, [&] { return dataOfTheGrid(); });

#include "reports/GridExport.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QRadioButton;

namespace fx {

class Progress;
class Prompts;

class GridExportDialog : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        GridFormat format = GridFormat::Html;
        bool toFile = true; // false: only look at it
    };

    explicit GridExportDialog(QWidget* parent = nullptr);

    // Shows the dialog; the choice on "&Export", nullopt on "&Renunt" or Escape. The last choice
    // is offered again next time.
    std::optional<Choice> choose();

    QComboBox* formatList() const { return format_; }
    QRadioButton* toFileButton() const { return toFile_; }
    QRadioButton* viewButton() const { return view_; }

private:
    void formatChanged();

    QComboBox* format_;
    QRadioButton* toFile_;
    QRadioButton* view_;
};

inline const QString kGridExportTitle = QStringLiteral("Export Grila");

// The whole export: the dialog, then the file chosen in a save dialog, a file kept in
// documentsFolder opened in the desktop, or the clipboard. The grid's data are taken only once a
// choice was made. True when something was written. A failure to write shows the general error.
// The file chosen follows the rule of every destination over dataFolders (the data folder in use
// and the local one).
bool exportGridInteractive(GridExportDialog& dialog, Prompts& prompts, const QString& documentsFolder,
                           Progress& progress, const std::function<GridExportData()>& data,
                           const QString& suggestedName, const QStringList& dataFolders = {});

} // namespace fx
