#pragma once
// The update agent's notification window: caption "Actualizare", no system buttons, on top of the
// other windows, at the right edge of the screen just above the taskbar, growing from 1 to 76
// pixels high. Children: "Descr" (the status text), "Bar" (the progress bar), and "Tip", the tray
// icon's tip text, shown only where the desktop has no notification area (the window then stands
// for the icon from the start and carries its menu "Inchide.").

#include <QWidget>

class QLabel;
class QMenu;
class QProgressBar;
class QTimer;

namespace fx::upgrade {

class TViewUp : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 76;
    static constexpr int kWidth = 280;

    explicit TViewUp(QWidget* parent = nullptr);

    void setStatus(const QString& text);
    void setBar(int position, int maximum);
    void setTip(const QString& text);
    // Slides in from the bottom; standsForTray keeps the tip line and the menu visible.
    void slideIn();
    void setStandsForTray(QMenu* menu);
    bool standsForTray() const { return menu_ != nullptr; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void place(int height);

    QLabel* descr_;
    QLabel* tip_;
    QProgressBar* bar_;
    QTimer* grow_;
    QMenu* menu_ = nullptr;
    int height_ = 1;
};

} // namespace fx::upgrade
