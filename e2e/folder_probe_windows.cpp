// A Windows program of the tests (cross-built by the Linux build, run under Wine): the platform's
// folder calls (platform/folder.h, folder_windows.cpp) on the current folder and its file copy
// (platform/filecopy.h, filecopy_windows.cpp), one per command line, each printing what it gave on
// one line.
//
//   folder_probe.exe match result.txt       the spellings found, joined by ","
//   folder_probe.exe replace FROM TO        renameReplacing's error number
//   folder_probe.exe keep FROM TO           renameKeeping's error number
//   folder_probe.exe remove NAME            removeName's error number
//   folder_probe.exe same ONE OTHER         isSameFile: 1 or 0
//   folder_probe.exe lock NAME MS           takeRunLock's verdict and the line found; holds it MS ms,
//                                           then rewrites the line and lets it go, file removed
//   folder_probe.exe copy FROM OFFSET SIZE TO  copyFileBytes onto the end of TO: the bytes copied,
//                                           how it ended, and FROM's file position after it
//   folder_probe.exe behind FROM TO STEP    the whole of FROM copied behind, handed over STEP bytes
//                                           at a time: the bytes copied and how it ended
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/filecopy.h"
#include "platform/folder.h"

namespace {

const char* const verdicts[] = {"taken", "heldByAnother", "folderShut", "notAFile", "failed"};
const char* const copyEnds[] = {"done", "sourceEnded", "sourceFailed", "targetFailed"};

int openSource(const char* name) { return ::_open(name, _O_RDONLY | _O_BINARY); }
int openTarget(const char* name) { return ::_open(name, _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY, 0666); }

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
    } else if (command == "copy" && argc == 6) {
        const int from = openSource(argv[2]);
        const int to = openTarget(argv[5]);
        // A position of its own that the copy must leave alone.
        ::_lseeki64(from, 3, SEEK_SET);
        const platform::CopyResult result =
            platform::copyFileBytes(from, std::strtoull(argv[3], nullptr, 10), to, std::strtoull(argv[4], nullptr, 10));
        std::printf("%llu %s %lld\n", static_cast<unsigned long long>(result.copied), copyEnds[static_cast<int>(result.end)],
                    static_cast<long long>(::_lseeki64(from, 0, SEEK_CUR)));
    } else if (command == "behind" && argc == 5) {
        const int from = openSource(argv[2]);
        const int to = openTarget(argv[3]);
        const long long size = ::_lseeki64(from, 0, SEEK_END);
        const long long step = std::atoll(argv[4]);
        if (!platform::startCopyBehind(from, 0, to, 0)) return 1;
        for (long long end = step; end < size + step; end += step) platform::copyBehindTo(static_cast<std::uint64_t>(end < size ? end : size));
        const platform::CopyResult result = platform::finishCopyBehind();
        std::printf("%llu %s\n", static_cast<unsigned long long>(result.copied), copyEnds[static_cast<int>(result.end)]);
    } else {
        std::fprintf(stderr, "folder_probe: unknown command\n");
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) { return probe(argc, argv); }
