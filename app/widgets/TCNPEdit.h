#pragma once
// One-line edit of a personal numeric code (CNP). The clerk cannot type into it freely: only digits
// (main keyboard and keypad), Backspace and Delete edit it, at most 13 characters; every other key
// is left to the window (Tab, Enter, Escape) or ignored. The caret keys, copy and select-all work.

#include <QDate>
#include <QLineEdit>

namespace fx {

class TCNPEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool Corect READ corect)
    Q_PROPERTY(QString Sex READ sex)
    Q_PROPERTY(QDate NascutLa READ nascutLa)
    Q_PROPERTY(bool AcceptGol READ acceptGol WRITE setAcceptGol)
public:
    explicit TCNPEdit(QWidget* parent = nullptr);

    bool corect() const;    // a correct CNP, or empty when AcceptGol
    QString sex() const;    // "masculin" / "feminin"
    QDate nascutLa() const; // invalid date for the empty date
    bool acceptGol() const { return acceptGol_; }
    void setAcceptGol(bool accept) { acceptGol_ = accept; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool acceptGol_ = false;
};

} // namespace fx
