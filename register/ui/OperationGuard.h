#pragma once
// Runs the work of a button: an unexpected failure of the tables or of a file (fx::dbf::Error,
// fx::sql::Error, fx::xls::XlsError, any std::exception) ends the operation with the general
// error message "Eroare" naming it, instead of leaving the event loop.

#include <functional>

namespace fx {

class Prompts;

// True when the work ran to its end.
bool runGuarded(Prompts& prompts, const std::function<void()>& work);

} // namespace fx
