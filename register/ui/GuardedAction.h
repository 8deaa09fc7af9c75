#pragma once
// An operation started by a button, whose unexpected failure (the database engine, a file) is
// shown as the general error and ends it, instead of leaving the event loop through an exception.

#include <functional>

namespace fx {

class Prompts;

// Runs action; on an exception shows its text (kind error, "&OK") and returns false.
bool runGuarded(Prompts& prompts, const std::function<void()>& action);

} // namespace fx
