// Test support: a Wine prefix of the test's own, made in a temporary folder with `wineboot -i`, for
// running the Windows build of the programs as a Windows user would (under Debian's Wine).
//
//   testsupport::WinePrefix wine({"CUPS_SERVER=/tmp/.../cups.sock"});   // extra environment
//   ASSERT_TRUE(wine.made()) << wine.why();
//   pane.start(wine.command(WINDOWS_BUILD_DIR "/vorlanx.exe", {"-P", ".\\card.txt"}), folder);
//
// The environment given is the wineserver's too (it starts with the prefix): Wine's spooler reads
// the CUPS scheduler's printers then. The destructor stops the prefix's wineserver and removes it.
#pragma once
#include <string>
#include <vector>

#include "testsupport/scratchfolder.h"

namespace testsupport {

struct WinePrefix {
    explicit WinePrefix(std::vector<std::string> environment = {});
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    bool made() const { return ready; }
    const std::string& why() const { return reason; }
    // The shell command that runs a Windows program under this prefix with the environment, its
    // arguments quoted for the shell.
    std::string command(const std::string& exe, const std::vector<std::string>& args = {}) const;
    // Runs a Windows program to its end outside any terminal, in workDir when given: its exit status,
    // -1 when it did not end; out gets its standard output and error.
    int run(const std::string& exe, const std::vector<std::string>& args, std::string* out = nullptr,
            const std::string& workDir = "") const;

    std::string path;

private:
    std::vector<std::string> environment() const;
    ScratchFolder folder;
    std::vector<std::string> extra;
    bool ready = false;
    std::string reason;
};

// A word quoted for sh.
std::string shellQuoted(const std::string& word);

} // namespace testsupport
