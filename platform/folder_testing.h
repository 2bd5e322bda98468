// Test seam of the folder (folder_posix.cpp): a system without files that have no name. The
// programs never call this.
#pragma once

namespace platform {

// From now on createUnnamed makes nothing, as where the system cannot (false: it tries again).
void refuseUnnamedFilesForTest(bool refuse);

} // namespace platform
