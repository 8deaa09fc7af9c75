// The program's entry: builds the context and starts. Until the windows land this opens a
// placeholder window naming the data folder.

#include <QApplication>
#include <QDir>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fornixa"));
    const QString data = QApplication::applicationDirPath() + QStringLiteral("/Data");
    QLabel label(QStringLiteral("Fornixa - dosarul de date: ") + QDir::toNativeSeparators(data));
    label.setObjectName(QStringLiteral("TForm3"));
    label.resize(600, 120);
    label.show();
    return app.exec();
}
