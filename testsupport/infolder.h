// The real-terminal tests' fixture for a program that works on the files of its folder.
#pragma once
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/pty_session.h"
#include "testsupport/scratchfolder.h"

namespace testsupport {

// A scratch folder and a terminal for a program started in it: term.start(program, {}, options()).
struct InFolder : ::testing::Test {
    ScratchFolder folder;
    PtySession term;

    // Options that start the program in the folder; add to them before the start.
    PtyOptions options() const {
        PtyOptions chosen;
        chosen.workDir = folder.path.string();
        return chosen;
    }
};

// The program as a user whom file modes bind, for a test of a folder or file the user may not read:
// `nobody` when the tests run as root, whose permissions pass every mode, the user itself otherwise.
// The build may sit in a folder only root may enter (a clone in a private temporary folder), so
// nobody runs a copy of the program from `toolFolder`, which anyone may enter. Gives the program to
// start, with `options` set to the user; "" when there is no user nobody.
inline std::string asModeBoundUser(const std::string& program, PtyOptions& options, const ScratchFolder& toolFolder) {
    if (::geteuid() != 0) return program;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return "";
    options.uid = static_cast<int>(nobody->pw_uid);
    options.gid = static_cast<int>(nobody->pw_gid);
    const std::string copy = toolFolder.at(std::filesystem::path(program).filename().string());
    std::error_code error;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error || ::chmod(copy.c_str(), 0755) != 0 || ::chmod(toolFolder.path.c_str(), 0755) != 0) return "";
    return copy;
}

} // namespace testsupport
