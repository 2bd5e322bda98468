#include <pthread.h>
#include <signal.h>

#include <functional>
#include <system_error>

#include "platform/backgroundread_thread.h"

namespace platform {

bool startReadingThread(BackgroundRead& input) {
    // Signals are the program's: its handlers run on its own thread.
    sigset_t all, before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    bool started = true;
    try {
        input.thread = std::thread(readingThread, std::ref(input));
    } catch (const std::system_error&) {
        started = false; // no thread to be had: each read is made when it is asked for
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

} // namespace platform
