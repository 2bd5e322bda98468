// The PC's key codes: characters as their code page 437 codes, extended keys as 0x100 plus their scan code.
#pragma once

namespace keys {

constexpr int ctrlC = 3;
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int enter = 13;
constexpr int escape = 27;

constexpr int extendedFlag = 0x100;
constexpr int extended(int scanCode) { return extendedFlag | scanCode; }
constexpr bool isExtended(int key) { return (key & extendedFlag) != 0; }
constexpr int scanCode(int key) { return key & 0xff; }

constexpr int home = extended(71);
constexpr int up = extended(72);
constexpr int pageUp = extended(73);
constexpr int left = extended(75);
constexpr int right = extended(77);
constexpr int end = extended(79);
constexpr int down = extended(80);
constexpr int pageDown = extended(81);
constexpr int insert = extended(82);
constexpr int del = extended(83);
constexpr int ctrlLeft = extended(115);
constexpr int ctrlRight = extended(116);
constexpr int ctrlEnd = extended(117);
constexpr int f1 = extended(59); // F1 to F10 are 59 to 68
constexpr int f11 = extended(133);
constexpr int f12 = extended(134);
// Alt with a letter (either case) is an extended key too: the letter's scan code, the key's place on
// the PC's keyboard, from Q (16) to M (50).
constexpr int letterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr bool isLetter(int code) { return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'); }
// Alt+letter, for a letter (isLetter).
constexpr int altLetter(int letter) { return extended(letterScanCodes[(letter | 0x20) - 'a']); }

// A character typed that code page 437 has no code for, or a control character inside a paste: no key
// of the PC, only something to refuse with the bell.
constexpr int lacking = extended(254);

} // namespace keys
