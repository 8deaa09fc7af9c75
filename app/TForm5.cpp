/*
 * Asks for a password in a small modal dialog and hands the typed text back to the caller, which
 * has to do the checking. The constructor wires the two buttons to QDialog's accept and reject;
 * ask() runs the event loop and turns its result into an optional. One object can be asked
 * repeatedly, as the field starts empty on every run.
 */
#include "app/TForm5.h"

#include "app/widgets/ScreenFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fx {

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("Autentificare"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* label = new QLabel(QStringLiteral("Introduceti parola"), this);
    label->setObjectName(QStringLiteral("Label1"));

    edit1_ = new QLineEdit(this);
    edit1_->setObjectName(QStringLiteral("Edit1"));
    edit1_->setEchoMode(QLineEdit::Password);
    edit1_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    edit1_->setMaxLength(32);
    // room for a password of some length: the dialog takes the size of its contents
    edit1_->setMinimumWidth(edit1_->fontMetrics().averageCharWidth() * 34);
    label->setBuddy(edit1_);

    checkBut_ = new QPushButton(QStringLiteral("&Verifica"), this);
    checkBut_->setObjectName(QStringLiteral("CheckBut"));
    checkBut_->setDefault(true);
    closeBut_ = new QPushButton(QStringLiteral("&Inchide"), this);
    closeBut_->setObjectName(QStringLiteral("CloseBut"));
    connect(checkBut_, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeBut_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(checkBut_);
    buttons->addWidget(closeBut_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit1_);
    layout->addLayout(buttons);
    // The dialog is held at its layout's size hint, so the minimum width of edit1_ also decides
    // how wide the window is.
    layout->setSizeConstraint(QLayout::SetFixedSize); // fixed border
}

std::optional<QString> TForm5::ask() {
    edit1_->clear();
    edit1_->setFocus();
    const bool accepted = exec() == QDialog::Accepted;
    // The text is copied before the field is emptied, and emptying comes before the test so that a
    // cancelled entry is dropped too. Accepting an empty field gives an empty string, not nullopt.
    const QString text = edit1_->text();
    edit1_->clear();
    if (!accepted) return std::nullopt;
    return text;
}

void TForm5::showEvent(QShowEvent* event) {
    centreOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace fx
