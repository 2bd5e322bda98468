#include "platform/backgroundread.h"

namespace platform {

// Measured under Wine on a million lines (50 MB): 296 and 299 ms with the reading thread against 206
// ms without it, the waits between the two threads costing far more than the reading they share.
// Each read is made when it is asked for, as the writing is (backgroundwrite_windows.cpp).
bool readsAheadOnAThread() { return false; }

} // namespace platform
