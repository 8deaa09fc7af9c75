#pragma once
// The program's message dialog: every message and question to the clerk goes through it (through
// RealPrompts). A title line in a gradient band with the kind's icon, the message text centred and
// wrapped in the middle, the buttons in a second band at the bottom. One object serves the whole
// run; every call sets all of its visible state anew.
//
// Children by objectName: "BandaSus", "BandaJos" (the bands), "Icoana" (the icon), "Titlu" (the
// title line), "Mesaj" (the text), "BtnDa", "BtnNu", "BtnRenunt", "BtnOK".

#include <QColor>
#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace fx {

class GradientBand;

class TErori : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 339;
    static constexpr int ClientHeight = 171;
    static constexpr int ButtonWidth = 73;
    static constexpr int ButtonHeight = 25;
    static constexpr int BandHeight = 40;

    explicit TErori(QWidget* parent = nullptr);

    // Shows the message modally and returns the pressed button's result: 6 "&Da", 7 "&Nu",
    // 2 "&Renunt" (also Escape and the close box), 1 "&OK". Without any button nothing is shown
    // and the result is 2. The text's "\r" are line breaks.
    int showMessage(const QString& title, const QString& text, int buttons, int kind);

    // Sets every visible part for a message without showing it (the error kind beeps here);
    // returns the number of visible buttons. showMessage() starts with it.
    int prepare(const QString& title, const QString& text, int buttons, int kind);

    // Caption and band colours of a kind (any value but 0, 2, 3 is an error).
    static QString captionOf(int kind);
    static std::array<QColor, 2> coloursOf(int kind);

    // The gap between buttons, and from the edges, for n visible buttons.
    static int buttonGap(int visibleButtons);

Q_SIGNALS:
    // The error kind's system beep, as the dialog is prepared.
    void beeped();

public Q_SLOTS:
    void reject() override; // Escape and the close box: result 2

protected:
    void showEvent(QShowEvent* event) override; // centred on the screen

private:
    GradientBand* top_;
    GradientBand* bottom_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
    std::array<QPushButton*, 4> buttons_; // in the order shown: Da, Nu, Renunt, OK
};

} // namespace fx
