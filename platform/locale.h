// The locale's character set, as the terminal shows and sends characters: UTF-8 or a narrow set.
#pragma once

#include "platform/keydecoder.h"
#include "platform/terminfo.h"

namespace platform {

// Reads the locale's character set (LC_ALL, LC_CTYPE, LANG). A UTF-8 one changes nothing. Any other
// sets the glyphs (platform/glyphs.h) to the terminal's line-drawing set and that character set, and
// keyInput to take its typed bytes. Under the C locale, typed bytes from 128 up are taken as
// Latin-1, what a terminal without a locale most often sends, and glyphs go out as ASCII.
// Returns true when the set is UTF-8.
bool useLocaleCharset(const TerminalFacts& facts, KeyDecoderState& keyInput);

} // namespace platform
