#pragma once
// The start-up window "Start...": the program's picture, the heading "Fornixa", the version
// ("Ver1"), the step in words ("Label5") and the bar "Bar1". When it is shown it starts "Timer1",
// whose first tick runs the start-up sequence (started(), once).

#include "base/Progress.h"
#include "context/StartUp.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace fx {

class TForm1 : public QWidget, public StartUpView {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    void setStep(const QString& text) override;
    Progress& bar() override { return bar_; }
    QString step() const;
    QProgressBar* progressBar() const { return bar1_; }

    // The end of the sequence: the normal cursor, the window hidden.
    void done();

Q_SIGNALS:
    // Timer1's first tick after the window was shown.
    void started();

protected:
    void showEvent(QShowEvent* e) override;

private:
    class BarProgress final : public Progress {
    public:
        explicit BarProgress(TForm1& form) : form_(form) {}
        void begin(const QString& text, int maximum) override;
        void setText(const QString& text) override { form_.setStep(text); }
        void setMaximum(int maximum) override;
        void setPosition(int position) override;
        void step() override;
        void end() override {}

    private:
        TForm1& form_;
    };

    static void letWindowsRepaint();

    QLabel* ver1_;
    QLabel* label5_;
    QProgressBar* bar1_;
    QTimer* timer1_;
    bool timerArmed_ = false;
    BarProgress bar_{*this};
};

} // namespace fx
