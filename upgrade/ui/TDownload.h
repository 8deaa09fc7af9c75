#pragma once
// The update agent's new-version dialog, caption "Fornixa", centred on the desktop, on top:
// "VerOld" (the running version) and "VerNou" (the newest), both "0.0000"; "ModiList", the change
// list, one change a line; "&Actualizeaza programul" accepts, "&Nu ma intereseaza" and Escape
// refuse.

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace fx::upgrade {

class TDownload : public QDialog {
    Q_OBJECT
public:
    explicit TDownload(QWidget* parent = nullptr);
    void setVersions(qint64 running, qint64 newest, const QStringList& changes);
    // Centred on the desktop and shown modally; true when accepted.
    bool ask(qint64 running, qint64 newest, const QStringList& changes);

private:
    QLabel* verOld_;
    QLabel* verNou_;
    QPlainTextEdit* modiList_;
};

} // namespace fx::upgrade
