#include "platform/quietthread.h"

#include <system_error>

namespace platform {

// Console control events come on a thread of their own: no thread needs shelter from them.
bool startQuietThread(std::thread& thread, void (*work)(void*), void* argument) {
    try {
        thread = std::thread(work, argument);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

} // namespace platform
