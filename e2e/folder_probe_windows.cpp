// A Windows program of the tests (cross-built by the Linux build, run under Wine): the platform's
// folder calls (platform/folder.h, folder_windows.cpp) on the current folder, one per command line,
// each printing what it gave on one line.
//
//   folder_probe.exe match result.txt       the spellings found, joined by ","
//   folder_probe.exe replace FROM TO        renameReplacing's error number
//   folder_probe.exe keep FROM TO           renameKeeping's error number
//   folder_probe.exe remove NAME            removeName's error number
//   folder_probe.exe same ONE OTHER         isSameFile: 1 or 0
//   folder_probe.exe lock NAME MS           takeRunLock's verdict and the line found; holds it MS ms,
//                                           then rewrites the line and lets it go, file removed
//   folder_probe.exe hold NAME MS           opens NAME sharing nothing, as a spreadsheet holds a file,
//                                           prints "held" and keeps it MS ms
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/folder.h"

namespace {

const char* const verdicts[] = {"taken", "heldByAnother", "folderShut", "notAFile", "failed"};


int probe(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "match" && argc == 3) {
        std::string joined;
        for (const std::string& name : platform::namesMatching(argv[2])) joined += (joined.empty() ? "" : ",") + name;
        std::printf("%s\n", joined.c_str());
    } else if (command == "replace" && argc == 4) {
        std::printf("%d\n", platform::renameReplacing(argv[2], argv[3]));
    } else if (command == "keep" && argc == 4) {
        std::printf("%d\n", platform::renameKeeping(argv[2], argv[3]));
    } else if (command == "remove" && argc == 3) {
        std::printf("%d\n", platform::removeName(argv[2]));
    } else if (command == "same" && argc == 4) {
        std::printf("%d\n", platform::isSameFile(argv[2], argv[3]) ? 1 : 0);
    } else if (command == "lock" && argc == 4) {
        platform::RunLock lock;
        int error = 0;
        const platform::LockTaken verdict = platform::takeRunLock(argv[2], lock, error);
        std::printf("%s %s\n", verdicts[static_cast<int>(verdict)], lock.line.c_str());
        std::fflush(stdout);
        if (verdict != platform::LockTaken::taken) return 0;
        platform::rewriteRunLock(lock, "held by the probe");
        ::Sleep(static_cast<DWORD>(std::atoi(argv[3])));
        platform::releaseRunLock(lock, false);
    } else if (command == "hold" && argc == 4) {
        HANDLE held = ::CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::printf("%s\n", held == INVALID_HANDLE_VALUE ? "refused" : "held");
        std::fflush(stdout);
        ::Sleep(static_cast<DWORD>(std::atoi(argv[3])));
        if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    } else {
        std::fprintf(stderr, "folder_probe: unknown command\n");
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) { return probe(argc, argv); }
