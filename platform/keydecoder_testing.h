// Test seam of the key decoder (keydecoder.cpp): the way back to UTF-8 input.
// The programs never call it; a terminal's character set is settled once, at start.
#pragma once

namespace platform {

// Back to UTF-8 for bytes from 128 up, after useNarrowInput.
void useUtf8Input();

} // namespace platform
