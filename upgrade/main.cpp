// DeVevuv, the update agent: started by the program with four values (program id, running
// version, county index, UAT name), it checks the maker's web server for a newer version, offers
// it, downloads it into the program folder, and removes its own file as it ends.

#include "app/ScreenshotTour.h"
#include "app/widgets/QtTranslation.h"
#include "platform/SingleInstance.h"
#include "store/NetworkSettings.h"
#include "store/ProgramFolders.h"
#include "upgrade/agent/UpdateAgent.h"
#include "upgrade/ui/AgentWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QPalette>
#include <QToolTip>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fx::installQtTranslation(app); // its list's right-click menu in Romanian
    QApplication::setApplicationName(fx::upgrade::UpdateAgent::kTitle);
    QApplication::setQuitOnLastWindowClosed(false);
    if (fx::hasResource(QStringLiteral("ICONS"), QStringLiteral("fornixa-64.png")))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/ICONS/fornixa-64.png")));
    fx::platform::SingleInstance instance(fx::upgrade::UpdateAgent::kTitle);
    if (!instance.claim()) {
        instance.askFirstToComeForward(); // the agent already running comes forward
        return 0;
    }
    // "." and dd.MM.yyyy whatever the computer's settings; hints stay five seconds, on white
    QLocale::setDefault(QLocale::c());
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, Qt::white);
    QToolTip::setPalette(tip);

    const QString self = QFileInfo(QApplication::applicationFilePath()).absoluteFilePath();
    const fx::NetworkSettings net = fx::NetworkSettings::forProgramFolder(QFileInfo(self).absolutePath());
    fx::upgrade::AgentWindows windows;
    fx::ScreenshotTour tour(fx::ScreenshotTour::folderFromEnvironment());
    if (tour.isOn()) {
        // the agent's windows as the clerk sees them, then the end (tools/screenshots)
        tour.add(QStringLiteral("TViewUp"), [&] {
            windows.setStatus(fx::upgrade::UpdateAgent::kUpdating);
            windows.setBar(2, 3);
            windows.viewUp().slideIn();
            QElapsedTimer t;
            t.start();
            while (windows.viewUp().height() < fx::upgrade::TViewUp::kHeight && t.elapsed() < 2000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            return &windows.viewUp();
        });
        tour.add(QStringLiteral("TDownload"), [&] {
            windows.download().setVersions(10061, 10063,
                                           {QStringLiteral("Raportul AJPIS pe noile formulare."),
                                            QStringLiteral("Exportul ANPIS cu codurile de judet noi."),
                                            QStringLiteral("Corectii la calculul suplimentelor.")});
            windows.download().adjustSize();
            windows.download().show();
            return &windows.download();
        });
        tour.run();
        return 0;
    }
    fx::upgrade::UpdateAgent agent(self, QApplication::arguments().mid(1), net.webServer, windows,
                                   fx::upgrade::AgentTimers::fromEnvironment());
    QObject::connect(&instance, &fx::platform::SingleInstance::comeForwardRequested, &windows,
                     &fx::upgrade::AgentWindows::comeForward);
    QObject::connect(&windows, &fx::upgrade::AgentWindows::closeRequested, &agent,
                     &fx::upgrade::UpdateAgent::close);
    QObject::connect(
        &agent, &fx::upgrade::UpdateAgent::finished, &app, [] { QApplication::exit(0); },
        Qt::QueuedConnection);
    agent.start();
    return QApplication::exec();
}
