// The Windows console's character set: the console is switched to UTF-8 (code page 65001) for its
// output, and keys come as UTF-16 characters, so no narrow set is ever used.
#include "platform/locale.h"

namespace platform {

bool useLocaleCharset(const TerminalFacts&, KeyDecoderState&) { return true; }

} // namespace platform
