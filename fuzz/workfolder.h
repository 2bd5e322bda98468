// A scratch folder for the checks that need their input as a file in the current folder.
#pragma once
#include <string>
#include <string_view>

#include "fuzz/checks.h"

namespace fuzz {

// The first call makes a fresh folder (in /dev/shm where there is one) and enters it; it is removed when the process ends.
void enterWorkFolder();

// Replaces the file of that name in the work folder with these bytes; false when that failed.
bool writeWorkFile(std::string_view name, Bytes bytes);

// The whole file of that name in the work folder; empty when there is none.
std::string readWorkFile(std::string_view name);

} // namespace fuzz
