#pragma once
// The saves when the program ends, for the main window's exit seam:
//
//   ExitSaves exitSaves(ctx, contor);
//   exitSaves.setRemoteCopy(...);
//   form3.setExitSaves([&] { return exitSaves.ask(); }, [&] { exitSaves.run(); });
//
// ask() runs while the main window closes (only when the program was unlocked) and asks: while
// working on a save file, whether to save the changes back into it; otherwise, or after "&Nu",
// when the data folder is the local one and the folder of automatic saves is set, whether to make
// today's copy (<CaleSalvari>/ddMMyyyy_n.G21; the folder made when missing; the data folder itself
// is refused, and run() tells it as a failed save). run() runs after the
// window has closed and writes the chosen save (the target replaced only once the new save is
// complete), tells a failure, and offers to send the save to the server.

#include <QString>

#include <functional>

namespace fx {

class AppContext;
class TContor;

class ExitSaves {
public:
    ExitSaves(AppContext& ctx, TContor* contor) : ctx_(ctx), contor_(contor) {}
    void setRemoteCopy(std::function<void(const QString& fileToSend)> open) { remoteCopy_ = std::move(open); }

    bool ask();
    void run();

    // The save chosen by ask(); empty when none.
    const QString& target() const { return target_; }

private:
    AppContext& ctx_;
    TContor* contor_;
    std::function<void(const QString&)> remoteCopy_;
    QString target_;
    bool refused_ = false; // today's copy was asked for, into the data folder itself
};

} // namespace fx
