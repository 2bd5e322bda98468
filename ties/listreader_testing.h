// Test seam of the list reader (listreader.cpp): a line's text taken out of the buffer, which the program
// leaves where it was read.
#pragma once
#include <string>

#include "ties/listreader.h"

namespace ties {

// The line's text: its bytes without carriage returns.
void copyLineText(const TextReader& reader, const LineSpan& line, std::string& text);

} // namespace ties
