#pragma once
// JSON read with the place of every value, so that a reader can point at the line and column of
// what it refuses, not only at syntax errors.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kentra {

using OrderedJson = nlohmann::ordered_json;

// Byte range of a value in the source text: [begin, end).
struct JsonSpan {
    size_t begin = 0;
    size_t end = 0;
};

struct TextPlace {
    int line = 1;   // 1-based
    int column = 1; // 1-based, in characters (UTF-8 code points)
};

// Line and column of a byte offset (clamped to the text).
TextPlace placeOf(std::string_view text, size_t offset);

class PositionedJson {
public:
    // Texts beyond this size are refused rather than parsed.
    static constexpr size_t kMaxBytes = 64u << 20;
    // Deeper nesting than any design text needs is refused.
    static constexpr int kMaxDepth = 32;

    // Parses text; false with errorOffset and errorMessage set on a syntax error, a duplicate key,
    // too deep a nesting or too large a text.
    bool parse(std::string_view text);

    const OrderedJson& root() const { return root_; }
    std::string_view text() const { return text_; }
    size_t errorOffset() const { return errorOffset_; }
    const std::string& errorMessage() const { return errorMessage_; }

    // Span of the value at a JSON pointer ("" is the root), or of the nearest enclosing value
    // that has one.
    JsonSpan spanOf(const std::string& pointer) const;
    // Start of the key that names the value at pointer; the value's start when there is none.
    size_t keyOffsetOf(const std::string& pointer) const;
    // Source offset of byte k of the decoded string at pointer (the value must be a string);
    // k past the end gives the closing quote.
    size_t stringOffsetOf(const std::string& pointer, size_t k) const;

private:
    friend class PositionRecorder;
    std::string_view text_;
    OrderedJson root_;
    std::map<std::string, JsonSpan> spans_;
    std::map<std::string, size_t> keys_;
    size_t errorOffset_ = 0;
    std::string errorMessage_;
};

// A pointer one level down: an object key (escaped as JSON pointers require) or an array index.
std::string childPointer(const std::string& parent, std::string_view key);
std::string childPointer(const std::string& parent, size_t index);

} // namespace kentra
