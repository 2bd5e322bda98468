#include "testsupport/wine_prefix.h"

#include <sys/wait.h>

#include <filesystem>
#include <system_error>

#include "testsupport/pty_session.h"

namespace testsupport {

std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

WinePrefix::WinePrefix(std::vector<std::string> environment) : folder("wine_prefix", "/tmp"), extra(std::move(environment)) {
    if (folder.path.empty()) {
        reason = "no temporary folder";
        return;
    }
    path = (folder.path / "prefix").string();
    std::vector<std::string> words = this->environment();
    words.insert(words.end(), {"wineboot", "-i"});
    std::vector<std::string> stop = this->environment();
    stop.insert(stop.end(), {"wineserver", "-k"});
    // Wine's loader now and then fails to place its first DLL in a new process ("could not load
    // kernel32.dll", a clash of address-space layout, seen with several prefixes made at once): such
    // a start is tried again on a fresh prefix, while a Wine that is missing or broken fails each time.
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts && !ready; ++attempt) {
        if (attempt > 0) {
            runWithoutTerminal("/usr/bin/env", stop, 30000);
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        DetachedRun boot = runWithoutTerminal("/usr/bin/env", words, 120000);
        ready = boot.finished && WIFEXITED(boot.waitStatus) && WEXITSTATUS(boot.waitStatus) == 0;
        if (!ready) reason = "wineboot -i did not make the prefix (is wine installed? make windows installs it):\n" + boot.out + boot.err;
    }
    if (ready) reason.clear();
}

WinePrefix::~WinePrefix() {
    if (path.empty()) return;
    std::vector<std::string> words = environment();
    words.insert(words.end(), {"wineserver", "-k"});
    runWithoutTerminal("/usr/bin/env", words, 30000);
    // The server's last files go with the folder; wait for it to have let go of them.
    words.back() = "-w";
    runWithoutTerminal("/usr/bin/env", words, 30000);
}

std::vector<std::string> WinePrefix::environment() const {
    std::vector<std::string> all = {"WINEPREFIX=" + path, "WINEDEBUG=-all", "WINEDLLOVERRIDES=winemenubuilder.exe=d"};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

std::string WinePrefix::command(const std::string& exe, const std::vector<std::string>& args) const {
    std::string line = "env";
    for (const std::string& entry : environment()) line += " " + shellQuoted(entry);
    line += " wine " + shellQuoted(exe);
    for (const std::string& arg : args) line += " " + shellQuoted(arg);
    return line;
}

int WinePrefix::run(const std::string& exe, const std::vector<std::string>& args, std::string* out,
                    const std::string& workDir) const {
    std::vector<std::string> words = environment();
    if (!workDir.empty()) words.insert(words.begin(), {"sh", "-c", "cd \"$0\" && exec env \"$@\"", workDir});
    words.push_back("wine");
    words.push_back(exe);
    words.insert(words.end(), args.begin(), args.end());
    DetachedRun ran = runWithoutTerminal("/usr/bin/env", words, 60000);
    if (out != nullptr) *out = ran.out + ran.err;
    return ran.finished && WIFEXITED(ran.waitStatus) ? WEXITSTATUS(ran.waitStatus) : -1;
}

} // namespace testsupport
