// The program's short name on Windows, from the path of its .exe.
#include <windows.h>

#include <cstring>

#include "platform/programname_windows.h"

namespace {

char shortName[MAX_PATH] = "program";

// Read before main, so that even a usage error at the first option has it.
char* readShortName() {
    char path[MAX_PATH];
    const DWORD size = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (size == 0 || size >= MAX_PATH) return shortName;
    const char* name = path;
    for (const char* at = path; *at != '\0'; ++at)
        if (*at == '\\' || *at == '/') name = at + 1;
    std::strcpy(shortName, name);
    char* dot = std::strrchr(shortName, '.');
    if (dot != nullptr && _stricmp(dot, ".exe") == 0) *dot = '\0';
    return shortName;
}

} // namespace

char* program_invocation_short_name = readShortName();
