// The program's short name on Windows, under the name glibc gives it, so that the shared core names
// the program as it does on Unix. The Windows build includes this header in every platform source.
#pragma once

// The file name of the running .exe without ".exe" ("vorlanx"), set before main runs.
extern "C" char* program_invocation_short_name;
