#pragma once
// The work of a button, whose unexpected failure (a table, the database engine, a workbook, a
// file) is shown as the program's general error and ends it, instead of leaving the event loop
// through an exception.

#include <functional>

namespace fx {

class Prompts;

// Runs action; on an exception shows the general error (captioned with the program's title, kind
// error, "&OK", the text of errorText()) and returns false. True when the work ran to its end.
bool runGuarded(Prompts& prompts, const std::function<void()>& action);

} // namespace fx
