#pragma once
// The progress window of long operations: a borderless 332 x 65 window over the program's
// windows with the text line "Descr" and the bar "Bar" (its position as a percentage). While it is
// shown the window that was active is disabled and shows the hourglass; each call lets the
// windows repaint. Logic reaches it through ContorProgress.

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace fx {

class TContor : public QWidget {
    Q_OBJECT
public:
    static constexpr int FixedWidth = 332;
    static constexpr int FixedHeight = 65;

    explicit TContor(QWidget* parent = nullptr);

    void setText(const QString& text); // Descr
    QString text() const;
    void setMaximum(int maximum); // of Bar
    int maximum() const { return maximum_; }
    void setPosition(int position);
    int position() const { return position_; }

    // The bar goes to 0. When the window is not yet visible, the active window is remembered,
    // disabled and given the hourglass, and this window is shown centred on it.
    void showProgress();
    // The position grows by one while it is below the maximum.
    void step();
    // When visible: hidden; the remembered window is enabled again, gets the normal cursor and
    // (when visible) the focus, and is forgotten.
    void hideProgress();

    // The window disabled by showProgress(), while it is remembered.
    QWidget* rememberedWindow() const { return remembered_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static void letWindowsRepaint();

    QLabel* descr_;
    QProgressBar* bar_;
    QPointer<QWidget> remembered_;
    QPointer<QWidget> rememberedFocus_;
    int maximum_ = 100;
    int position_ = 0;
};

} // namespace fx
