#pragma once
// The month chooser "Alegeti luna" of the applications copied from, or deleted as also in, another
// month: the months of the list without the working month (ComboBox1, the first preselected),
// "&Am ales luna" (BitBtn1; Enter in the list does the same) and "Renunt" (BitBtn2; Escape).
// The list is read from Luni.lst each time the chooser is shown (when the file exists; otherwise
// the entries last shown stay).
//
//   TAddLuna chooser(ctx);
//   if (chooser.choose(QStringLiteral("Adaugare cereri din luna"))) use(chooser.month());

#include <QDialog>

class QComboBox;

namespace fx {

class AppContext;

class TAddLuna : public QDialog {
    Q_OBJECT
public:
    explicit TAddLuna(AppContext& ctx, QWidget* parent = nullptr);

    // Shows the chooser with the caption; true when a month was chosen ("&Am ales luna" with an
    // empty choice gives the balloon "Alegeti mai intai o luna!" and the chooser stays open).
    bool choose(const QString& caption);
    // The chosen month text.
    QString month() const;

private:
    void BitBtn1Click();

    AppContext& ctx_;
    QComboBox* list_;
};

} // namespace fx
