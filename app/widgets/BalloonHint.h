#pragma once
// The balloon that reports a refused input: the error icon, the title "Problema !" and the text in
// a panel about 300 pixels wide, its tail pointing 10 pixels right of and below the control's
// top-left corner. It fades in and closes by itself after 5 seconds (or when clicked); a new
// balloon replaces the one still shown.
//
// Children by objectName: "BalloonIcon", "BalloonTitle", "BalloonText".

#include <QPointer>
#include <QWidget>

class QLabel;

namespace fx {

class BalloonHint : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShowMs = 5000;
    static constexpr int TextWidth = 300;

    // Shows the balloon at the control; it deletes itself when it closes.
    static BalloonHint* showAt(const QString& text, QWidget* control);
    // The balloon shown now, if any.
    static BalloonHint* current();

    QString text() const;
    QWidget* control() const { return control_; }
    // Where the tail points, in screen coordinates.
    QPoint tailTip() const { return mapToGlobal(tip_); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    BalloonHint(const QString& text, QWidget* control);
    void placeAt(const QPoint& anchor);

    QLabel* icon_;
    QLabel* title_;
    QLabel* text_;
    QPointer<QWidget> control_;
    QPoint tip_; // the tail's tip, in this widget's coordinates
    bool tailOnTop_ = true;
    static QPointer<BalloonHint> current_;
};

} // namespace fx
