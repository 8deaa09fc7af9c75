#pragma once
// A hidden switch for looking at the windows: with FORNIXA_SCREENSHOTS=DIR the program, once its
// main window is up, shows each registered window in turn, saves a picture of it as
// DIR/<name>.png and ends. tools/screenshots runs it under Xvfb on a demo data set.
//
// A window registers itself where the program creates it (Program::registerScreenshots):
//     tour.add(QStringLiteral("TCereriF"), [&] { cereri.loadMonth(); cereri.show(); return &cereri; });
// open() shows the window (not modally) as the clerk would see it and returns it; close() puts it
// away again (default: hide()). A window that only opens modally registers with addModal().

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace fx {

class ScreenshotTour {
public:
    using Open = std::function<QWidget*()>;
    using Close = std::function<void(QWidget*)>;

    // The folder of FORNIXA_SCREENSHOTS; empty when the switch is off.
    static QString folderFromEnvironment();

    explicit ScreenshotTour(QString folder) : folder_(std::move(folder)) {}
    bool isOn() const { return !folder_.isEmpty(); }

    void add(const QString& name, Open open, Close close = {});
    // A window that opens modally through its own call (a chooser's choose()): start makes that
    // call; the tour looks at the window once it is up and closes it (result -1), and start returns.
    void addModal(const QString& name, std::function<void()> start);
    QStringList names() const;

    // Shows, pictures and puts away every window in the order they were added; the files written.
    QStringList run();
    // Shows every window in turn, hands it to look once it is on the screen, and puts it away.
    void visit(const std::function<void(const QString& name, QWidget& window)>& look);

    // The picture of a window, its caption drawn above it as a title bar would show it (a popup
    // menu has none).
    static QImage picture(QWidget& w);
    // Lets events run until the window is on the screen (at most timeoutMs).
    static bool waitUntilShown(QWidget* w, int timeoutMs = 3000);

private:
    struct Entry {
        QString name;
        Open open;
        Close close;
        std::function<void()> modal; // set for addModal()
    };
    void visitModal(const Entry& e, const std::function<void(const QString&, QWidget&)>& look);
    QString folder_;
    QList<Entry> entries_;
};

} // namespace fx
