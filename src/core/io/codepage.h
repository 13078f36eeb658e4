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

// A design text for output: the bytes when they are already well-formed UTF-8 (names this
// program took from the file system), else decoded from the design code page. The one rule of
// every output and window, so they all show a text alike.
std::string designTextUtf8(std::string_view bytes);

// A text as the design, yarn and cost files keep it: bytes of the files' 8-bit code page, kept
// exactly so that a file reads back byte for byte. It never becomes a plain string by itself:
// every use names what it takes, bytes() for a file, utf8() for JSON, XML, PDF, the design text
// and the windows, so raw code-page bytes cannot reach an output by accident.
class CodePageText {
public:
    // The code page of the program's design files (Korean; ASCII is the same in it).
    static constexpr const char* kCodePage = "CP949";

    CodePageText() = default;
    static CodePageText fromBytes(std::string bytes) { return CodePageText(std::move(bytes)); }
    // A typed or imported text; characters the code page lacks become '?'.
    static CodePageText fromUtf8(std::string_view utf8) {
        return CodePageText(utf8ToCodepage(utf8, kCodePage));
    }

    const std::string& bytes() const { return bytes_; }
    // As designTextUtf8: always valid UTF-8.
    std::string utf8() const { return designTextUtf8(bytes_); }
    bool empty() const { return bytes_.empty(); }
    size_t size() const { return bytes_.size(); }
    void clear() { bytes_.clear(); }
    // The first bytes up to maxBytes, without splitting a double-byte character.
    CodePageText cut(size_t maxBytes) const;

    friend bool operator==(const CodePageText&, const CodePageText&) = default;

private:
    explicit CodePageText(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string bytes_;
};

} // namespace kentra
