#pragma once
// The Progress of a long operation shown in the progress window TContor. A window creates one
// around the operation it calls; should the operation end early (an exception, a forgotten end()),
// the destructor hides the progress window and gives the disabled window back.

#include "base/Progress.h"

#include <memory>

namespace fx {

class TContor;

class ContorProgress final : public Progress {
public:
    explicit ContorProgress(TContor& contor) : contor_(contor) {}
    ~ContorProgress() override;
    ContorProgress(const ContorProgress&) = delete;
    ContorProgress& operator=(const ContorProgress&) = delete;

    void begin(const QString& text, int maximum) override;
    void setText(const QString& text) override;
    void setMaximum(int maximum) override;
    void setPosition(int position) override;
    void step() override;
    void end() override;

private:
    TContor& contor_;
    bool shown_ = false;
};

// The progress of a window's operation: in the progress window when the window has one, nowhere
// otherwise (a window made by a test without it).
std::unique_ptr<Progress> progressIn(TContor* contor);

} // namespace fx
