// The program's entry: the context and the program object; Program::run does the rest.

#include "app/Program.h"
#include "app/widgets/QtTranslation.h"
#include "context/AppContext.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fx::installQtTranslation(app); // Qt's own dialogs and menus in Romanian
    fx::AppContext ctx;
    fx::Program program(ctx, fx::Program::programFolderOf(QApplication::applicationDirPath()),
                        QApplication::applicationFilePath(), app.arguments().mid(1));
    return program.run();
}
