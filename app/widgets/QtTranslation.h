#pragma once
// The program's Romanian for the texts of Qt's own dialogs and menus (the file and folder dialogs,
// the text fields' right-click menu, the buttons of the standard dialogs), read from the
// translation file the program carries (resources/translations/qt_ro.ts, the format Qt Linguist
// edits) and installed at the start. Debian's translations of Qt have no Romanian.
//
//   QApplication app(argc, argv);
//   fx::installQtTranslation(app);

#include <QHash>
#include <QStringList>
#include <QTranslator>

class QCoreApplication;

namespace fx {

class QtTranslation : public QTranslator {
public:
    // Reads the translations from the text of a .ts file; false when it holds none.
    bool loadTs(const QByteArray& ts);
    bool isEmpty() const override { return texts_.isEmpty(); }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    qsizetype size() const { return texts_.size(); }

private:
    QHash<QString, QStringList> texts_; // context, source and comment -> the forms of the translation
};

// The translation the program carries, installed for the whole run (once).
void installQtTranslation(QCoreApplication& app);

} // namespace fx
