#pragma once
// Conversions between the 8-bit code pages of design files and UTF-8.
#include <string>
#include <string_view>

namespace kentra {

// Decodes bytes of the given code page ("CP949", "GB2312", "CP1252", ...) to UTF-8. Bytes that
// do not decode become U+FFFD, so the result is always valid UTF-8.
std::string codepageToUtf8(std::string_view bytes, const char* codepage = "CP949");
// Encodes UTF-8 into the code page; characters it cannot hold become '?'.
std::string utf8ToCodepage(std::string_view utf8, const char* codepage = "CP949");
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

} // namespace kentra
