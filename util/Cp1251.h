#pragma once
#include <string>
#include <string_view>

// The Windows-1251 code page, in which the program's 8-bit texts are written.

char16_t Cp1251ToUtf16(unsigned char c);
// The Windows-1251 byte for c, or '?' when the code page has none.
char Utf16ToCp1251(char16_t c);
std::string Cp1251ToUtf8(std::string_view text);
