/*
 * Asks for a format and a destination, then turns a grid's data into clipboard text, a file at a
 * path the user picks, or a document opened for viewing. The dialog only collects the choice;
 * exportGridInteractive() does the work with it. The data callback runs after the choice and, for
 * a file, after the path has been accepted, so a cancelled export costs no reading of the grid.
 * Both file routes share one write step and differ only in where the path comes from and what
 * follows a successful write.
 */
#include "app/widgets/GridExportDialog.h"

#include "app/widgets/ShowDocument.h"
#include "store/KeptDocument.h"

#include "base/Error.h"

#include "base/Progress.h"
#include "base/Prompts.h"
#include "store/OutputFile.h"
#include "store/ProgramFolders.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

namespace fx {

GridExportDialog::GridExportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExportGrila"));
    setWindowTitle(kGridExportTitle);
    auto* label = new QLabel(QStringLiteral("Formatul e&xportat:"), this);
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("Format"));
    // Each item carries its format as an int, which formatChanged() and choose() cast back, so the
    // selection does not depend on the order or the labels of the list.
    for (const GridFormatInfo& f : gridFormats())
        format_->addItem(f.label, int(f.format));
    label->setBuddy(format_);

    auto* where = new QGroupBox(this);
    where->setObjectName(QStringLiteral("Destinatie"));
    toFile_ = new QRadioButton(QStringLiteral("Export &in fisier"), where);
    toFile_->setObjectName(QStringLiteral("InFisier"));
    view_ = new QRadioButton(QStringLiteral("&Numai vizualizare"), where);
    view_->setObjectName(QStringLiteral("Vizualizare"));
    toFile_->setChecked(true);
    auto* whereLayout = new QVBoxLayout(where);
    whereLayout->addWidget(toFile_);
    whereLayout->addWidget(view_);

    auto* ok = new QPushButton(QStringLiteral("&Export"), this);
    ok->setObjectName(QStringLiteral("ExportB"));
    auto* cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    cancel->setObjectName(QStringLiteral("RenuntB"));
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(format_, &QComboBox::currentIndexChanged, this, &GridExportDialog::formatChanged);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(format_);
    layout->addWidget(where);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void GridExportDialog::formatChanged() {
    // The clipboard has no file to save or view, so both destination buttons are disabled; their
    // checked state stays and counts again when another format is picked.
    const bool clipboard = GridFormat(format_->currentData().toInt()) == GridFormat::Clipboard;
    toFile_->setEnabled(!clipboard);
    view_->setEnabled(!clipboard);
}

std::optional<GridExportDialog::Choice> GridExportDialog::choose() {
    // currentIndexChanged fires only on a change, so the buttons are matched here to the format
    // already selected, as on the first showing.
    formatChanged();
    format_->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    // toFile is filled in for the clipboard too, but exportGridInteractive() returns from that
    // branch before looking at it.
    return Choice{GridFormat(format_->currentData().toInt()), toFile_->isChecked()};
}

bool exportGridInteractive(GridExportDialog& dialog, Prompts& prompts, const QString& documentsFolder,
                           Progress& progress, const std::function<GridExportData()>& data,
                           const QString& suggestedName, const QStringList& dataFolders) {
    const std::optional<GridExportDialog::Choice> choice = dialog.choose();
    if (!choice) return false;
    const GridFormatInfo& info = gridFormatInfo(choice->format);
    if (choice->format == GridFormat::Clipboard) {
        progress.begin(QStringLiteral("Prelucrez..."), 0);
        const QString text = gridClipboardText(data());
        QGuiApplication::clipboard()->setText(text);
        progress.end();
        prompts.info(kGridExportTitle, QStringLiteral("Tabelul a fost copiat in Clipboard!"));
        return true;
    }
    QString path;
    std::unique_ptr<KeptDocument> kept; // the file only looked at, kept after the run
    if (choice->toFile) {
        path = prompts.saveFile(kGridExportTitle, QDir::home().filePath(suggestedName + info.extension),
                                info.label + QStringLiteral(";;Toate fisierele (*)"));
        if (path.isEmpty()) return false;
        // A name typed without a suffix gets the format's extension; "lista.txt" keeps its own.
        // This comes before the refusal check, which must see the final path.
        if (QFileInfo(path).suffix().isEmpty()) path += info.extension;
        // never over a table, the settings or a template of the data set, nor into its folder
        if (const QString no = destinationRefusal(dataFolders, path); !no.isEmpty()) {
            prompts.error(kGridExportTitle, no);
            return false;
        }
    } else {
        kept = std::make_unique<KeptDocument>(documentsFolder, suggestedName, info.extension);
        path = kept->path();
    }
    progress.begin(QStringLiteral("Prelucrez..."), 0);
    QByteArray bytes;
    QString failure;
    // The exception becomes text here so that progress.end() still runs before the error is shown.
    try {
        bytes = exportGrid(data(), choice->format);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // After a failure the && stops before replaceWithBytes(), so the empty bytes do not replace an
    // existing file.
    const bool written = failure.isEmpty() && !path.isEmpty() && replaceWithBytes(path, bytes);
    progress.end();
    if (!written) {
        prompts.error(QStringLiteral("Eroare"),
                      QStringLiteral("\rFisierul ") + QDir::toNativeSeparators(path) +
                          QStringLiteral(" nu a putut fi scris!") +
                          (failure.isEmpty() ? QString() : QStringLiteral("\r") + failure));
        return false;
    }
    if (kept) {
        // Reached only after a successful write; on an error kept is destroyed without keep().
        kept->keep();
        showDocument(prompts, path, documentsFolder);
    }
    return true;
}

} // namespace fx
