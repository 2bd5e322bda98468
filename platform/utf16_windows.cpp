/*
 * Both conversions call Windows twice, first to measure the result, then to fill a string sized
 * from that.
 */
#include "platform/utf16_windows.h"

#include <windows.h>

namespace platform {

std::wstring wideOf(std::string_view text) {
    // MultiByteToWideChar fails on a length of 0, so empty text returns early.
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string utf8Of(const wchar_t* wide) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the closing null: "ab" gives 3, empty text 1, a failed call 0.
    if (size <= 1) return {};
    std::string text(static_cast<std::size_t>(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace platform
