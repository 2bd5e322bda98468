#include <functional>
#include <system_error>

#include "platform/backgroundread_thread.h"

namespace platform {

// Console control events come on a thread of their own, so the reading thread needs no shelter.
bool startReadingThread(BackgroundRead& input) {
    try {
        input.thread = std::thread(readingThread, std::ref(input));
    } catch (const std::system_error&) {
        return false; // no thread to be had: each read is made when it is asked for
    }
    return true;
}

} // namespace platform
