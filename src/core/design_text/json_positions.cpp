/*
 * Parses JSON in two passes. The first is a SAX pass over a CountingIterator, so PositionRecorder
 * can read the current byte offset at each parser event and record a span for each JSON pointer,
 * plus a key offset for object members; this pass refuses duplicate keys and nesting deeper than
 * kMaxDepth. Only when the first pass succeeds is the text parsed again into root_. The lookup
 * methods then map pointers back to byte offsets, and placeOf turns an offset into a line and
 * column.
 */
#include "core/design_text/json_positions.h"

#include <iterator>
#include <set>
#include <vector>

namespace kentra {

namespace {

// Walks the text for the parser and tells where it stands: at every parser event the parser has
// read exactly its token (numbers: plus one character of look-ahead).
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* p = nullptr;
    // Shared with PositionRecorder: every increment stores the new position there, so the recorder
    // sees how far the parser has read even though the parser works on its own copies of the
    // iterator.
    const char** cursor = nullptr;

    reference operator*() const { return *p; }
    CountingIterator& operator++() {
        ++p;
        *cursor = p;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    // Only p is compared, so the parse stops at the end iterator whatever its cursor holds.
    bool operator==(const CountingIterator& o) const { return p == o.p; }
    bool operator!=(const CountingIterator& o) const { return p != o.p; }
};

// Characters a JSON number may contain; number() walks back over them to find where the number
// began.
bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Escapes a key for a JSON pointer, for example "a/b~" becomes "a~1b~0". Escaping per character
// keeps the two replacements from interfering.
std::string escapeKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Gives 0 when any of the four digits is missing or is not hex; "00e9" gives 0xE9.
unsigned readHex4(std::string_view t, size_t at) {
    unsigned v = 0;
    for (size_t i = 0; i < 4; ++i) {
        int h = at + i < t.size() ? hexValue(t[at + i]) : -1;
        if (h < 0) return 0;
        v = v * 16 + unsigned(h);
    }
    return v;
}

// Bytes the code point takes in UTF-8; 0xE9 takes 2.
unsigned utf8Length(unsigned cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

} // namespace

class PositionRecorder {
public:
    using json = OrderedJson;

    PositionRecorder(PositionedJson& out, const char* base, const char** cursor)
        : out_(out), base_(base), cursor_(cursor) {}

    // The parser has read exactly the literal, so null and true span the last 4 characters and
    // false the last 5.
    bool null() { return scalar(4); }
    bool boolean(bool b) { return scalar(b ? 4 : 5); }
    bool number_integer(json::number_integer_t) { return number(); }
    bool number_unsigned(json::number_unsigned_t) { return number(); }
    bool number_float(json::number_float_t, const json::string_t&) { return number(); }
    // The parser stands just past the closing quote. Walk back to the opening quote, skipping any
    // quote preceded by an odd number of backslashes. For the text "a\"b" the quote at offset 3
    // has one backslash before it, so the walk goes on to offset 0, and the span is [0, 6).
    bool string(json::string_t&) {
        size_t end = pos();
        size_t begin = end >= 2 ? end - 2 : 0;
        std::string_view t = out_.text_;
        while (begin > 0) {
            if (t[begin] == '"') {
                size_t slashes = 0;
                while (begin >= slashes + 1 && t[begin - slashes - 1] == '\\') ++slashes;
                if (slashes % 2 == 0) break;
            }
            --begin;
        }
        return value(JsonSpan{begin, end});
    }
    bool binary(json::binary_t&) { return scalar(0); }

    bool start_object(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }

    // A repeated key in the same object fails with the offset of its quote, and returning false
    // stops sax_parse; otherwise the key names the pointer of the value that follows.
    bool key(json::string_t& k) {
        Frame& f = stack_.back();
        if (!f.keys.insert(k).second) {
            size_t end = pos();
            out_.errorOffset_ = keyStart(end);
            out_.errorMessage_ = "duplicate key \"" + k + "\"";
            return false;
        }
        f.key = k;
        keyOffset_ = keyStart(pos());
        haveKey_ = true;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& ex) {
        // A message the recorder set earlier is kept.
        if (out_.errorMessage_.empty()) {
            // The parser counts the character it stopped at.
            out_.errorOffset_ = position > 0 ? position - 1 : 0;
            std::string what = ex.what();
            // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while
            // parsing value - invalid literal; last read: 'x'": keep the part after the place.
            size_t colon = what.find("syntax error");
            out_.errorMessage_ = colon == std::string::npos ? what : what.substr(colon);
            if (!lastToken.empty() && out_.errorMessage_.find("last read") == std::string::npos)
                out_.errorMessage_ += "; last read: '" + lastToken + "'";
        }
        return false;
    }

private:
    // One open object or array: its pointer, the offset of its opening bracket, the next array
    // index and the keys seen so far.
    struct Frame {
        bool object = false;
        std::string pointer;
        size_t begin = 0;
        size_t nextIndex = 0;
        std::string key;
        std::set<std::string> keys;
    };

    size_t pos() const { return size_t(*cursor_ - base_); }

    // Treats a quote as the key's opening quote when the character before it is not a backslash.
    size_t keyStart(size_t end) const {
        std::string_view t = out_.text_;
        size_t begin = end >= 2 ? end - 2 : 0;
        while (begin > 0 && !(t[begin] == '"' && t[begin - 1] != '\\')) --begin;
        return begin;
    }

    // The root is "". Each call inside an array takes the next index, so it must run exactly once
    // per value; open() and value() each call it once.
    std::string nextPointer() {
        if (stack_.empty()) return "";
        Frame& f = stack_.back();
        if (f.object) return childPointer(f.pointer, f.key);
        return childPointer(f.pointer, f.nextIndex++);
    }

    bool value(JsonSpan span) {
        std::string p = nextPointer();
        out_.spans_[p] = span;
        // The key offset belongs only to the value right after the key; clearing it keeps array
        // elements from inheriting it.
        if (haveKey_) out_.keys_[p] = keyOffset_;
        haveKey_ = false;
        return true;
    }

    bool scalar(size_t length) {
        size_t end = pos();
        return value(JsonSpan{end >= length ? end - length : 0, end});
    }

    // The parser may already have read one look-ahead character, so trailing non-number characters
    // are skipped first. With "[12]", pos is 4 and the span is [1, 3).
    bool number() {
        std::string_view t = out_.text_;
        size_t p = pos();
        while (p > 0 && !isNumberChar(t[p - 1])) --p;
        size_t end = p;
        while (p > 0 && isNumberChar(t[p - 1])) --p;
        return value(JsonSpan{p, end});
    }

    bool open(bool object) {
        // Checked before the push, so at most kMaxDepth frames are ever open.
        if (int(stack_.size()) >= PositionedJson::kMaxDepth) {
            out_.errorOffset_ = pos() > 0 ? pos() - 1 : 0;
            out_.errorMessage_ = "the text is nested too deeply";
            return false;
        }
        Frame f;
        f.object = object;
        f.pointer = nextPointer();
        // The bracket is the last character read: "{" at offset 0 gives pos 1 and begin 0.
        f.begin = pos() > 0 ? pos() - 1 : 0;
        if (haveKey_) out_.keys_[f.pointer] = keyOffset_;
        haveKey_ = false;
        stack_.push_back(std::move(f));
        return true;
    }

    bool close() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        // The span runs to just past the closing bracket.
        out_.spans_[f.pointer] = JsonSpan{f.begin, pos()};
        return true;
    }

    PositionedJson& out_;
    const char* base_;
    const char** cursor_;
    std::vector<Frame> stack_;
    size_t keyOffset_ = 0;
    bool haveKey_ = false;
};

TextPlace placeOf(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    TextPlace place;
    for (size_t i = 0; i < offset; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++place.column;
        }
    }
    return place;
}

bool PositionedJson::parse(std::string_view text) {
    // text_ only views the caller's text, which must outlive the lookups. All state is reset
    // first, so a failed parse leaves no stale spans.
    text_ = text;
    root_ = OrderedJson();
    spans_.clear();
    keys_.clear();
    errorOffset_ = 0;
    errorMessage_.clear();
    if (text.size() > kMaxBytes) {
        errorMessage_ = "the text is too large";
        return false;
    }
    const char* cursor = text.data();
    CountingIterator first{text.data(), &cursor};
    CountingIterator last{text.data() + text.size(), &cursor};
    PositionRecorder recorder(*this, text.data(), &cursor);
    bool ok = false;
    try {
        ok = OrderedJson::sax_parse(first, last, &recorder);
    } catch (const std::exception& e) {
        errorMessage_ = e.what();
        ok = false;
    }
    if (!ok) {
        if (errorMessage_.empty()) errorMessage_ = "the text is not valid JSON";
        return false;
    }
    try {
        root_ = OrderedJson::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        errorMessage_ = e.what();
        return false;
    }
    return true;
}

// Strips one segment at a time until a span is found, so "/a/b/3" tries "/a/b", then "/a", then
// "". An empty span is returned when even the root has none.
JsonSpan PositionedJson::spanOf(const std::string& pointer) const {
    std::string p = pointer;
    for (;;) {
        auto it = spans_.find(p);
        if (it != spans_.end()) return it->second;
        if (p.empty()) return JsonSpan{};
        p.erase(p.rfind('/'));
    }
}

size_t PositionedJson::keyOffsetOf(const std::string& pointer) const {
    auto it = keys_.find(pointer);
    if (it != keys_.end()) return it->second;
    return spanOf(pointer).begin;
}

size_t PositionedJson::stringOffsetOf(const std::string& pointer, size_t k) const {
    JsonSpan span = spanOf(pointer);
    std::string_view t = text_;
    if (span.begin >= t.size() || t[span.begin] != '"') return span.begin;
    size_t i = span.begin + 1;
    size_t decoded = 0;
    while (i < span.end && i < t.size() && t[i] != '"') {
        if (decoded >= k) return i;
        if (t[i] == '\\' && i + 1 < t.size()) {
            if (t[i + 1] == 'u') {
                unsigned cp = readHex4(t, i + 2);
                size_t raw = 6;
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 11 < t.size() && t[i + 6] == '\\' &&
                    t[i + 7] == 'u') {
                    cp = 0x10000;
                    raw = 12;
                }
                decoded += utf8Length(cp);
                i += raw;
            } else {
                decoded += 1;
                i += 2;
            }
        } else {
            decoded += 1;
            i += 1;
        }
    }
    return std::min(i, t.size());
}

std::string childPointer(const std::string& parent, std::string_view key) {
    return parent + "/" + escapeKey(key);
}

std::string childPointer(const std::string& parent, size_t index) {
    return parent + "/" + std::to_string(index);
}

} // namespace kentra
