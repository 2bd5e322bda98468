#include "platform/quietthread.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

namespace platform {

bool startQuietThread(std::thread& thread, void (*work)(void*), void* argument) {
    // The new thread starts with the mask of the one that makes it.
    sigset_t all, before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    bool started = true;
    try {
        thread = std::thread(work, argument);
    } catch (const std::system_error&) {
        started = false;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

} // namespace platform
