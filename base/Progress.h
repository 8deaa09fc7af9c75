#pragma once
// Progress of a long operation. Logic takes a Progress& and never a window; the window maps it to
// the progress window TContor and lets pending window events run between steps.

#include <QString>

namespace fx {

class Progress {
public:
    virtual ~Progress() = default;
    // Shows the progress with its text and maximum, position 0.
    virtual void begin(const QString& text, int maximum) = 0;
    virtual void setText(const QString& text) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    // One step: the position grows by one while it is below the maximum.
    virtual void step() = 0;
    // Hides the progress.
    virtual void end() = 0;
};

// Shows the progress for the life of the scope and hides it however the scope ends, a failure
// included, so that no progress window stays on the screen after an operation.
class ProgressScope {
public:
    ProgressScope(Progress& progress, const QString& text, int maximum) : progress_(progress) {
        progress_.begin(text, maximum);
    }
    ~ProgressScope() { progress_.end(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Progress& progress_;
};

// For callers without a window (fornixa-cli, tests).
class NullProgress final : public Progress {
public:
    void begin(const QString&, int maximum) override {
        max_ = maximum;
        pos_ = 0;
    }
    void setText(const QString&) override {}
    void setMaximum(int maximum) override { max_ = maximum; }
    void setPosition(int position) override { pos_ = position; }
    void step() override {
        if (pos_ < max_) ++pos_;
    }
    void end() override {}
    int position() const { return pos_; }
    int maximum() const { return max_; }

private:
    int max_ = 0;
    int pos_ = 0;
};

} // namespace fx
