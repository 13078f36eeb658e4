/*
 * Converts text between 8-bit code pages and UTF-8 with one iconv converter per call, and cuts
 * code-page text without splitting a double-byte character. Both converters pass output through a
 * 1024-byte buffer and append each chunk as it fills. On a byte they cannot convert, they write a
 * replacement, step past the input and reset the converter's state. When iconv_open fails, the
 * input comes back unchanged.
 */
#include "core/io/codepage.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace kentra {

namespace {
std::string convert(std::string_view in, const char* from, const char* to, std::string_view replacement) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::string(in);
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1)) {
            // E2BIG only means the 1024-byte buffer filled; its contents are already appended, so
            // iconv runs again from where it stopped.
            if (errno == E2BIG) continue;
            // A converter may fail after taking the last byte: nothing is left to replace.
            if (srcLeft == 0) break;
            // Invalid or incomplete sequence: replace one byte and go on.
            out += replacement;
            ++src;
            --srcLeft;
            // Resets the shift state so the next byte starts a fresh sequence.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    // Flushes the closing bytes of a stateful encoding before the converter is closed.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, size_t(dst - buf));
    iconv_close(cd);
    return out;
}
} // namespace

std::string designTextUtf8(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : codepageToUtf8(bytes, CodePageText::kCodePage);
}

CodePageText CodePageText::cut(size_t maxBytes) const {
    if (bytes_.size() <= maxBytes) return *this;
    // A lead byte of the code page (0x81 and above) starts a two-byte character.
    size_t end = 0;
    while (end < bytes_.size()) {
        // Example: bytes 'A', 0xB0, 0xA1, 'B' cut to 2. 'A' takes one byte, but the lead 0xB0
        // needs two and 1 + 2 > 2, so the result is "A". A lead byte that is the last byte counts
        // as one.
        const size_t step = (uint8_t(bytes_[end]) >= 0x81 && end + 1 < bytes_.size()) ? 2 : 1;
        if (end + step > maxBytes) break;
        end += step;
    }
    return CodePageText(bytes_.substr(0, end));
}

std::string codepageToUtf8(std::string_view bytes, const char* codepage) {
    return convert(bytes, codepage, "UTF-8", "\xEF\xBF\xBD");
}

std::string utf8ToCodepage(std::string_view utf8, const char* codepage) {
    std::string to = std::string(codepage);
    // Unencodable characters: skip a whole UTF-8 sequence, write '?'.
    std::string out;
    iconv_t cd = iconv_open(to.c_str(), "UTF-8");
    if (cd == iconv_t(-1)) return std::string(utf8);
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char buf[1024];
    while (srcLeft) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            if (srcLeft == 0) break;
            out += '?';
            // One '?' stands for the whole sequence. Its length comes from the lead byte: 0xF0 and
            // up is four bytes, 0xE0 three, 0xC0 two, anything else one. The length is clamped to
            // the input left.
            size_t len = 1;
            unsigned char c = static_cast<unsigned char>(*src);
            if (c >= 0xF0) len = 4;
            else if (c >= 0xE0) len = 3;
            else if (c >= 0xC0) len = 2;
            if (len > srcLeft) len = srcLeft;
            src += len;
            srcLeft -= len;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Sorts the lead byte by its top bits; a non-ASCII lead matching none of the patterns
        // gives 0 and fails. Example 0xC3 0xA9: 0xC3 >> 5 is 6, so two bytes, and 0xA9 & 0xC0 is
        // 0x80.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

} // namespace kentra
