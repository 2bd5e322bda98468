// What reading ahead needs from each system: a thread of its own that takes no signal.
#pragma once
#include "platform/backgroundread.h"

namespace platform {

// The thread's work, for the system's file to start.
void readingThread(BackgroundRead& input);

// Starts input.thread running readingThread: false when the system gives no thread.
bool startReadingThread(BackgroundRead& input);

} // namespace platform
