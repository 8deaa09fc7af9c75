#pragma once
// The program's Prompts: messages in the message dialog TErori, refused inputs in the balloon,
// Qt's file and folder dialogs, a small input box, and the desktop's "open" action. The only
// place besides platform/ that opens such dialogs.

#include "base/Prompts.h"

#include <memory>

class QDialog;

namespace fx {

class TErori;

enum class FileDialogKind { Open, Save, Folder };

class RealPrompts final : public Prompts {
public:
    // The dialog is the program's one TErori, created at start and reused for every message.
    explicit RealPrompts(TErori& dialog) : dialog_(dialog) {}

    int message(const QString& title, const QString& text, int buttons, int kind) override;
    void balloon(const QString& text, QWidget* at) override;
    QString chooseFolder(const QString& caption, const QString& startFolder) override;
    QString openFile(const QString& caption, const QString& startPath, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& startPath, const QString& filter) override;
    std::optional<QString> inputBox(const QString& title, const QString& label, const QString& initial,
                                    bool password = false) override;
    bool openInDesktop(const QString& path) override;

    // The file and folder dialogs the choices open: Qt's own rather than the desktop's, the same on
    // every computer and in the program's Romanian (QtTranslation), with the size, type and date
    // of the files written the program's way (dd.MM.yyyy, "Fisier XLS") instead of in the
    // system's language. Not yet shown; the choice is its selected file.
    static std::unique_ptr<QDialog> fileDialog(QWidget* parent, FileDialogKind kind, const QString& caption,
                                               const QString& startPath, const QString& filter = {});

private:
    TErori& dialog_;
};

} // namespace fx
