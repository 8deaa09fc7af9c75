/*
 * Puts the Prompts interface on real windows. The three file choices share one path: chosen() has
 * fileDialog() build and set up a QFileDialog, runs it modally and hands back the first selected
 * path, or an empty string when the clerk cancels. FileColumns sits between that dialog's file
 * system model and its views and rewrites the text of the size, type and date columns. Messages,
 * balloons and the desktop's open action are passed on to other code.
 */
#include "app/widgets/RealPrompts.h"

#include "app/widgets/BalloonHint.h"
#include "app/widgets/TErori.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QTreeView>

namespace fx {

int RealPrompts::message(const QString& title, const QString& text, int buttons, int kind) {
    return dialog_.showMessage(title, text, buttons, kind);
}

void RealPrompts::balloon(const QString& text, QWidget* at) {
    BalloonHint::showAt(text, at);
}

namespace {

// The columns of the dialog's file list that the system would write in its own language.
class FileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Columns 1, 2 and 3 of QFileSystemModel are size, type and date. The name column and the
    // roles other than the display text (icons, alignment) go through unchanged, as does
    // everything while the source is not a QFileSystemModel.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        // QFileSystemModel understands only its own indexes, so the proxy's index has to be mapped
        // before isDir(), size() or fileInfo() gets it.
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        switch (index.column()) {
        case 1:
            return folder ? QString() : size(files->size(source));
        case 2: {
            if (folder) return QStringLiteral("Director");
            // Only the part after the last dot counts: "situatie.xls" gives "Fisier XLS",
            // "a.tar.gz" gives "Fisier GZ", and a name without a dot plain "Fisier".
            const QString suffix = files->fileInfo(source).suffix().toUpper();
            return suffix.isEmpty() ? QStringLiteral("Fisier") : QStringLiteral("Fisier ") + suffix;
        }
        default:
            return files->lastModified(source).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        }
    }

private:
    // Steps of 1024, with one decimal below 10 and none from there on: 1023 gives "1023 octeti",
    // 1536 gives "1.5 KO", 20480 gives "20 KO". The C locale keeps the point as decimal separator
    // whatever the system's language.
    static QString size(qint64 bytes) {
        if (bytes == 1) return QStringLiteral("1 octet");
        if (bytes < 1024) return QStringLiteral("%1 octeti").arg(bytes);
        static const char* const units[] = {"KO", "MO", "GO", "TO"};
        double v = double(bytes);
        // Starts one before the first unit: sizes below 1024 have returned already, so the loop
        // runs at least once and u ends between 0 and 3.
        int u = -1;
        while (v >= 1024 && u < 3) {
            v /= 1024;
            ++u;
        }
        return QLocale::c().toString(v, 'f', v < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[u]);
    }
};

QString chosen(FileDialogKind kind, const QString& caption, const QString& start, const QString& filter) {
    const std::unique_ptr<QDialog> d =
        RealPrompts::fileDialog(QApplication::activeWindow(), kind, caption, start, filter);
    // fileDialog() returns a QFileDialog behind the QDialog pointer, so the static cast holds; it
    // must change if that function ever builds another class.
    const auto* files = static_cast<const QFileDialog*>(d.get());
    if (d->exec() != QDialog::Accepted || files->selectedFiles().isEmpty()) return {};
    return files->selectedFiles().first();
}

} // namespace

std::unique_ptr<QDialog> RealPrompts::fileDialog(QWidget* parent, FileDialogKind kind, const QString& caption,
                                                 const QString& startPath, const QString& filter) {
    auto d = std::make_unique<QFileDialog>(parent, caption, startPath, filter);
    d->setObjectName(kind == FileDialogKind::Folder ? QStringLiteral("DialogDirector")
                                                    : QStringLiteral("DialogFisier"));
    // Comes before the view mode, the proxy and the search for "treeView": these work on Qt's own
    // widgets, which a native dialog does not have.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setViewMode(QFileDialog::Detail); // the size, type and date of each file
    d->setProxyModel(new FileColumns(d.get()));
    // the dates whole: the column is as wide as "dd.MM.yyyy HH:mm"
    if (auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView")))
        list->header()->resizeSection(
            3, list->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) +
                   3 * list->indentation() / 2);
    switch (kind) {
    case FileDialogKind::Open:
        d->setFileMode(QFileDialog::ExistingFile);
        d->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileDialogKind::Save:
        d->setFileMode(QFileDialog::AnyFile);
        d->setAcceptMode(QFileDialog::AcceptSave);
        // an existing file is the caller's to handle (it deletes it, or says it is in use)
        d->setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case FileDialogKind::Folder:
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    return d;
}

// Cleaning drops a trailing slash and resolves ".." in the text: "/home/a/../b/" becomes
// "/home/b". An empty result means the clerk cancelled.
QString RealPrompts::chooseFolder(const QString& caption, const QString& startFolder) {
    const QString dir = chosen(FileDialogKind::Folder, caption, startFolder, {});
    return dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

QString RealPrompts::openFile(const QString& caption, const QString& startPath, const QString& filter) {
    return chosen(FileDialogKind::Open, caption, startPath, filter);
}

QString RealPrompts::saveFile(const QString& caption, const QString& startPath, const QString& filter) {
    return chosen(FileDialogKind::Save, caption, startPath, filter);
}

// No value means the clerk cancelled; an empty string means OK on an empty field, so callers have
// to tell the two apart.
std::optional<QString> RealPrompts::inputBox(const QString& title, const QString& label,
                                             const QString& initial, bool password) {
    QInputDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(label);
    box.setTextValue(initial);
    box.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    box.setOkButtonText(QStringLiteral("&OK"));
    box.setCancelButtonText(QStringLiteral("&Renunt"));
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}

bool RealPrompts::openInDesktop(const QString& path) {
    // the desktop's own answer: false when nothing on this computer opens such a file
    return platform::openWithDesktop(QFileInfo(path).absoluteFilePath());
}

} // namespace fx
