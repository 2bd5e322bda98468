#include "platform/filecopy.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/filecopy_testing.h"

namespace platform {
namespace {

// Each plain step: large enough that a step costs little against its bytes; static, not on the stack.
constexpr std::size_t plainStep = 128 * 1024;
char plainBuffer[plainStep];

bool plainOnly = false;

// The copy the kernel does; false where it refuses or stops short, leaving the rest to the plain copy.
bool copyInKernel(int from, std::uint64_t& offset, int to, std::uint64_t& size, CopyResult& result) {
    while (size > 0) {
        auto at = static_cast<off_t>(offset);
        ssize_t done = ::copy_file_range(from, &at, to, nullptr, size, 0);
        if (done < 0 && errno == EINTR) continue;
        // Any refusal, whatever it says, is decided by the plain copy: it finds out which side failed.
        if (done <= 0) return false;
        offset += static_cast<std::uint64_t>(done);
        size -= static_cast<std::uint64_t>(done);
        result.copied += static_cast<std::uint64_t>(done);
    }
    return true;
}

bool writeAll(int to, const char* data, std::size_t size, CopyResult& result) {
    while (size > 0) {
        ssize_t done = ::write(to, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            result.end = CopyEnd::targetFailed;
            result.error = done < 0 ? errno : ENOSPC;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
        result.copied += static_cast<std::uint64_t>(done);
    }
    return true;
}

void copyPlainly(int from, std::uint64_t offset, int to, std::uint64_t size, CopyResult& result) {
    while (size > 0) {
        std::size_t wanted = size < plainStep ? static_cast<std::size_t>(size) : plainStep;
        ssize_t got = ::pread(from, plainBuffer, wanted, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result.end = CopyEnd::sourceFailed;
            result.error = errno;
            return;
        }
        if (got == 0) {
            result.end = CopyEnd::sourceEnded;
            return;
        }
        if (!writeAll(to, plainBuffer, static_cast<std::size_t>(got), result)) return;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::uint64_t>(got);
    }
}

} // namespace

CopyResult copyFileBytes(int from, std::uint64_t offset, int to, std::uint64_t size) {
    CopyResult result;
    if (!plainOnly && copyInKernel(from, offset, to, size, result)) return result;
    copyPlainly(from, offset, to, size, result);
    return result;
}

void setPlainCopyForTest(bool plain) { plainOnly = plain; }

} // namespace platform
