#pragma once
// The update agent's windows: the notification-area icon "Cia" (the application's icon, tip text
// "Actualizare" at first) with its pop-up menu of one item "Inchide." ("Opreste1"), the
// notification window TViewUp, the dialog TDownload and the program's message dialog TErori.
// Where the desktop has no notification area the notification window stands for the icon: it is
// shown from the start with the tip text and the same menu.

#include "upgrade/agent/UpdateAgent.h"
#include "upgrade/ui/TDownload.h"
#include "upgrade/ui/TViewUp.h"

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace fx {
class TErori;
}

namespace fx::upgrade {

class AgentWindows : public QObject, public AgentView {
    Q_OBJECT
public:
    AgentWindows();
    ~AgentWindows() override;

    void setTip(const QString& text) override;
    void setStatus(const QString& text) override;
    void setBar(int position, int maximum) override;
    void showNotification() override;
    void hideNotification() override;
    bool askToUpdate(qint64 running, qint64 newest, const QStringList& changes) override;
    void message(const QString& title, const QString& text, int kind) override;

    // Brought forward when a second agent is started.
    void comeForward();
    bool hasTray() const { return tray_ != nullptr; }
    TViewUp& viewUp() { return *viewUp_; }
    TDownload& download() { return *download_; }
    QMenu& menu() { return *menu_; }

signals:
    void closeRequested(); // "Inchide."

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<TViewUp> viewUp_;
    std::unique_ptr<TDownload> download_;
    std::unique_ptr<TErori> erori_;
};

} // namespace fx::upgrade
