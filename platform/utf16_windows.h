// Text between the programs' UTF-8 and the UTF-16 that Windows' wide calls take and give.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The text as UTF-16, for a wide call.
std::wstring wideOf(std::string_view text);

// A wide call's text (ending in a null) as UTF-8.
std::string utf8Of(const wchar_t* wide);

} // namespace platform
