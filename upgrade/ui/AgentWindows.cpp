/*
 * Carries out the agent's display calls on windows it owns. The constructor decides once whether a
 * tray icon exists; without one, the notification window carries the menu and has to stay on
 * screen. Later calls follow that choice through tray_ and standsForTray().
 */
#include "upgrade/ui/AgentWindows.h"

#include "app/widgets/TErori.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace fx::upgrade {

AgentWindows::AgentWindows()
    : menu_(std::make_unique<QMenu>()), viewUp_(std::make_unique<TViewUp>()),
      download_(std::make_unique<TDownload>()), erori_(std::make_unique<TErori>()) {
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* close = menu_->addAction(QStringLiteral("Inchide."));
    close->setObjectName(QStringLiteral("Opreste1"));
    connect(close, &QAction::triggered, this, &AgentWindows::closeRequested);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
        tray_->setObjectName(QStringLiteral("Cia"));
        // The icon does not take ownership of the menu. menu_ is declared before tray_ and
        // viewUp_, so it is destroyed after both; keep that order.
        tray_->setContextMenu(menu_.get());
        tray_->setToolTip(UpdateAgent::kTitle);
        tray_->show();
    } else {
        viewUp_->setStandsForTray(menu_.get());
        viewUp_->setTip(UpdateAgent::kTitle);
        viewUp_->slideIn();
    }
}

AgentWindows::~AgentWindows() {
    if (tray_) tray_->hide(); // the icon goes when the agent ends
}

void AgentWindows::setTip(const QString& text) {
    if (tray_) tray_->setToolTip(text);
    viewUp_->setTip(text);
}

void AgentWindows::setStatus(const QString& text) {
    viewUp_->setStatus(text);
}

void AgentWindows::setBar(int position, int maximum) {
    viewUp_->setBar(position, maximum);
}

void AgentWindows::showNotification() {
    viewUp_->slideIn();
}

void AgentWindows::hideNotification() {
    // When the window stands for the icon it is the only way to the menu, so it stays.
    if (!viewUp_->standsForTray()) viewUp_->hide();
}

bool AgentWindows::askToUpdate(qint64 running, qint64 newest, const QStringList& changes) {
    return download_->ask(running, newest, changes);
}

void AgentWindows::message(const QString& title, const QString& text, int kind) {
    // Changing a window flag hides a visible widget, so this comes before the dialog is shown.
    erori_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    erori_->showMessage(title, text, 4 /* &OK */, kind);
}

void AgentWindows::comeForward() {
    QWidget* w = download_->isVisible() ? static_cast<QWidget*>(download_.get()) : viewUp_.get();
    if (w->isMinimized()) w->showNormal();
    // Only the notification window can be hidden here, since the dialog is chosen only while
    // visible.
    if (!w->isVisible()) viewUp_->slideIn();
    w->raise();
    w->activateWindow();
}

} // namespace fx::upgrade
