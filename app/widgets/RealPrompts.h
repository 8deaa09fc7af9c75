#pragma once
// The program's Prompts: messages in the message dialog TErori, refused inputs in the balloon,
// Qt's file and folder dialogs, a small input box, and the desktop's "open" action. The only
// place besides platform/ that opens such dialogs.

#include "base/Prompts.h"

namespace fx {

class TErori;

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

private:
    TErori& dialog_;
};

} // namespace fx
