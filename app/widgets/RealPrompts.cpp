#include "app/widgets/RealPrompts.h"

#include "app/widgets/BalloonHint.h"
#include "app/widgets/TErori.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace fx {

int RealPrompts::message(const QString& title, const QString& text, int buttons, int kind) {
    return dialog_.showMessage(title, text, buttons, kind);
}

void RealPrompts::balloon(const QString& text, QWidget* at) {
    BalloonHint::showAt(text, at);
}

QString RealPrompts::chooseFolder(const QString& caption, const QString& startFolder) {
    const QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, startFolder);
    return dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

QString RealPrompts::openFile(const QString& caption, const QString& startPath, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, startPath, filter);
}

QString RealPrompts::saveFile(const QString& caption, const QString& startPath, const QString& filter) {
    // an existing file is the caller's to handle (it deletes it, or says it is in use)
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, startPath, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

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
