// Test seam of the file copy (filecopy.cpp): the plain read and write instead of the kernel's copy.
// The programs never call this; they always try the kernel's copy first.
#pragma once

namespace platform {

// From now on every copy reads and writes plainly, as where the kernel refuses its own copy (false:
// the kernel's copy again).
void setPlainCopyForTest(bool plain);

} // namespace platform
