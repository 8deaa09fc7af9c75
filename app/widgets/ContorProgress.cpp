/*
 * Passes a long operation's progress on to the progress window; shown_ is true between begin() and
 * end(), which tells the destructor whether there is still a window to hide.
 */
#include "app/widgets/ContorProgress.h"

#include "app/widgets/TContor.h"

namespace fx {

ContorProgress::~ContorProgress() {
    if (shown_) contor_.hideProgress();
}

void ContorProgress::begin(const QString& text, int maximum) {
    // Text and maximum are set before showing, so the window does not open with the previous
    // operation's.
    contor_.setText(text);
    contor_.setMaximum(maximum);
    contor_.showProgress();
    shown_ = true;
}

void ContorProgress::setText(const QString& text) {
    contor_.setText(text);
}
void ContorProgress::setMaximum(int maximum) {
    contor_.setMaximum(maximum);
}
void ContorProgress::setPosition(int position) {
    contor_.setPosition(position);
}
void ContorProgress::step() {
    contor_.step();
}

void ContorProgress::end() {
    contor_.hideProgress();
    shown_ = false;
}

std::unique_ptr<Progress> progressIn(TContor* contor) {
    if (contor) return std::make_unique<ContorProgress>(*contor);
    return std::make_unique<NullProgress>();
}

} // namespace fx
