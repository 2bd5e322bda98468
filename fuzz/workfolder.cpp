// The scratch folder of the file-reading checks: made once per process, emptied and removed at its end.
#include "fuzz/workfolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/scratchfolder.h"

namespace fuzz {

void enterWorkFolder() {
    // /dev/shm keeps a file per input off the disk where it exists. The folder lives until the
    // process ends, whose static destruction removes it.
    static const testsupport::ScratchFolder folder(
        "fuzz", std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::path());
    static const bool entered = !folder.path.empty() && ::chdir(folder.path.c_str()) == 0;
    if (!entered) std::abort();
}

bool writeWorkFile(std::string_view name, Bytes bytes) {
    enterWorkFolder();
    return testsupport::writeFile(std::string(name),
                                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string readWorkFile(std::string_view name) { return testsupport::readFile(std::string(name)); }

} // namespace fuzz
