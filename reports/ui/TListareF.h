#pragma once
// The hidden holder of the payment situation ("Situatie Plati" of the application list): it has no
// controls of its own; it asks through the selection dialog, makes the workbook and shows it.

#include <QWidget>

namespace fx {

class AppContext;
class TTipStatF;

class TListareF : public QWidget {
    Q_OBJECT
public:
    TListareF(AppContext& ctx, TTipStatF& selection, QWidget* parent = nullptr);

    // The selection dialog with its period panel, then the workbook opened on the desktop.
    void paymentSituation();

private:
    AppContext& ctx_;
    TTipStatF& selection_;
};

} // namespace fx
