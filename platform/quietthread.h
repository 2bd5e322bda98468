// The platform's own threads of work: they take no signal, so the program's handlers run on its own
// thread, whatever its other threads are doing.
#pragma once
#include <thread>

namespace platform {

// Starts `thread` running work(argument) with every signal blocked in it (where the system has
// signals). False when the system gives no thread; the caller then does the work itself.
bool startQuietThread(std::thread& thread, void (*work)(void*), void* argument);

} // namespace platform
