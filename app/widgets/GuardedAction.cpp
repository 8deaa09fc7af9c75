/*
 * Turns an exception derived from std::exception into a message and false; other thrown types pass
 * on to the caller.
 */
#include "app/widgets/GuardedAction.h"

#include "base/Error.h"
#include "base/Prompts.h"
#include "store/ProgramConstants.h"

namespace fx {

bool runGuarded(Prompts& prompts, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        prompts.error(program::kTitle, errorText(e));
    }
    return false;
}

} // namespace fx
