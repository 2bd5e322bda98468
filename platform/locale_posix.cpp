#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/glyphs.h"
#include "platform/keydecoder.h"

namespace platform {

namespace {

bool isUtf8(const char* codeset) {
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// The locale's one byte for a code point, or -1 when its set has none (or needs more bytes).
int nativeByteOf(char32_t codePoint) {
    char bytes[MB_LEN_MAX];
    mbstate_t state{};
    std::size_t size = ::wcrtomb(bytes, static_cast<wchar_t>(codePoint), &state);
    return size == 1 ? static_cast<unsigned char>(bytes[0]) : -1;
}

// The code page 437 code a typed byte of the locale's set stands for, or -1.
int typedCodeOf(unsigned char byte, bool plainC) {
    if (plainC) return cp437FromUnicode(byte);
    wchar_t wide = 0;
    mbstate_t state{};
    char text = static_cast<char>(byte);
    if (::mbrtowc(&wide, &text, 1, &state) != 1) return -1;
    return cp437FromUnicode(static_cast<char32_t>(wide));
}

// The locale that names the character set, as setlocale would pick it from the environment.
const char* localeName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

// A name that says UTF-8 ("en_GB.UTF-8", "C.utf8") needs no loading of the locale to be sure of it,
// and start-up stays as quick as it was.
bool namesUtf8(const char* name) {
    std::string lower;
    for (const char* at = name; *at != '\0'; ++at)
        if (*at != '-') lower += static_cast<char>(*at >= 'A' && *at <= 'Z' ? *at - 'A' + 'a' : *at);
    return lower.find(".utf8") != std::string::npos;
}

} // namespace

bool useLocaleCharset(const TerminalFacts& facts, KeyDecoderState& keyInput) {
    if (namesUtf8(localeName())) return true;
    // The programs' own text handling stays in the C locale; only the set's facts are taken from it.
    if (::setlocale(LC_CTYPE, "") == nullptr) ::setlocale(LC_CTYPE, "C");
    const char* codeset = ::nl_langinfo(CODESET);
    if (isUtf8(codeset)) {
        ::setlocale(LC_CTYPE, "C");
        return true;
    }
    bool plainC = std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
    int nativeByte[256];
    for (int code = 0; code < 256; ++code)
        nativeByte[code] = plainC ? -1 : nativeByteOf(cp437ToUnicode(static_cast<std::uint8_t>(code)));
    // The blank codes stay blanks, whatever the set's no-break space would look like.
    nativeByte[0] = ' ';
    nativeByte[255] = ' ';
    int typed[128];
    for (int byte = 128; byte < 256; ++byte) typed[byte - 128] = typedCodeOf(static_cast<unsigned char>(byte), plainC);
    ::setlocale(LC_CTYPE, "C");
    useNarrowGlyphs(nativeByte, facts.lineDrawingPairs, facts.enterLineDrawing, facts.leaveLineDrawing,
                    facts.setUpLineDrawing);
    keyInput = narrowKeyInput(typed);
    return false;
}

} // namespace platform
