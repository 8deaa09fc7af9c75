#pragma once
// One-line edit of a number, "." as the decimal separator, right-aligned, at most 10 characters,
// "0" when new. Keys are checked one by one against the masks; a refused key changes nothing and
// beeps. Entering the control selects its whole text.
//
// MaskInt: the most digits before the separator (without the sign); below 1 a leading "-" is
// allowed. MaskZec: the most digits after it; 0 forbids the separator. Both 0: no limit.

#include <QLineEdit>

namespace fx {

class TNumericF : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int MaskInt READ maskInt WRITE setMaskInt)
    Q_PROPERTY(int MaskZec READ maskZec WRITE setMaskZec)
public:
    explicit TNumericF(QWidget* parent = nullptr);
    // The edit as the windows lay it out: its objectName and its two masks.
    TNumericF(const QString& name, int maskInt, int maskZec, QWidget* parent);

    int maskInt() const { return maskInt_; }
    void setMaskInt(int digits) { maskInt_ = digits; }
    int maskZec() const { return maskZec_; }
    void setMaskZec(int digits) { maskZec_ = digits; }

    // The number shown: ".5" reads as 0.5, a text that is no number as 0.
    double value() const;
    // Shows a number with at most MaskZec decimals (up to 10 when both masks are 0), without
    // trailing zeros.
    void setValue(double value);

    // Whether a text keeps within the masks: without its leading "-" it does not begin with "00",
    // and the digits before and after the separator are within MaskInt and MaskZec.
    bool fitsMasks(const QString& text) const;

Q_SIGNALS:
    // A refused key, as it beeps.
    void refused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void type(QChar key); // a digit, '-', '.' or '\b' (Backspace)
    void refuse();

    int maskInt_ = 0;
    int maskZec_ = 0;
};

} // namespace fx
