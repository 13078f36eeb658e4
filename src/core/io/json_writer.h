/*
 * Builds JSON text into a string in call order, keeping no tree. first_ holds one entry per open
 * object or array, true until that container gets its first element. separate() checks it before
 * every key and value to write the comma and, when pretty, a newline indented two spaces per open
 * level. afterKey_ lets the value after a key skip that step. Each begin must be paired with an
 * end by the caller.
 */
#pragma once
// Minimal streaming JSON writer: objects, arrays, numbers, strings (UTF-8 in, escaped out).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kentra {

class JsonWriter {
public:
    explicit JsonWriter(bool pretty = true) : pretty_(pretty) {}

    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }

    // Names the next value inside an object.
    JsonWriter& key(std::string_view k) {
        separate();
        quote(k);
        out_ += pretty_ ? ": " : ":";
        afterKey_ = true;
        return *this;
    }
    JsonWriter& value(std::string_view s) {
        separate();
        quote(s);
        return *this;
    }
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
    JsonWriter& value(bool b) { return raw(b ? "true" : "false"); }
    JsonWriter& value(int v) { return raw(std::to_string(v)); }
    JsonWriter& value(long v) { return raw(std::to_string(v)); }
    JsonWriter& value(long long v) { return raw(std::to_string(v)); }
    JsonWriter& value(unsigned v) { return raw(std::to_string(v)); }
    JsonWriter& value(unsigned long v) { return raw(std::to_string(v)); }
    JsonWriter& value(unsigned long long v) { return raw(std::to_string(v)); }
    // Shortest text that reads back to the same double; non-finite values become null.
    JsonWriter& value(double d) {
        if (!std::isfinite(d)) return null();
        char buf[40];
        // Whole numbers below 1e15 print with no exponent or fraction: 3.0 gives "3", and -0.0
        // gives "0".
        if (d == std::trunc(d) && std::fabs(d) < 1e15) {
            std::snprintf(buf, sizeof buf, "%.0f", d);
            return raw(std::strcmp(buf, "-0") == 0 ? "0" : buf);
        }
        // Tries 1 to 17 significant digits and stops at the first that reads back equal. 2.5 fails
        // as "2" and stops at "2.5". Seventeen digits always round-trip a double.
        for (int prec = 1; prec <= 17; ++prec) {
            std::snprintf(buf, sizeof buf, "%.*g", prec, d);
            if (std::strtod(buf, nullptr) == d) break;
        }
        return raw(buf);
    }
    JsonWriter& null() { return raw("null"); }

    template <class T> JsonWriter& field(std::string_view k, const T& v) {
        key(k);
        return value(v);
    }

    const std::string& str() const { return out_; }

private:
    JsonWriter& raw(std::string_view s) {
        separate();
        out_ += s;
        return *this;
    }
    JsonWriter& open(char c) {
        separate();
        out_ += c;
        first_.push_back(true);
        return *this;
    }
    JsonWriter& close(char c) {
        // An empty container closes on its own line as "{}". Otherwise the closer goes on a new
        // line at the enclosing level, because the entry is popped first. Example, pretty:
        // beginObject, field("a", 1), endObject gives "{", a newline, two spaces and "a": 1, then
        // a newline and "}".
        bool empty = first_.empty() ? true : bool(first_.back());
        if (!first_.empty()) first_.pop_back();
        if (pretty_ && !empty) newline();
        out_ += c;
        return *this;
    }
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) out_ += ',';
        first_.back() = false;
        if (pretty_) newline();
    }
    void newline() {
        out_ += '\n';
        out_.append(first_.size() * 2, ' ');
    }
    void quote(std::string_view s) {
        out_ += '"';
        for (unsigned char c : s) {
            switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (c < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    out_ += b;
                } else {
                    out_ += char(c);
                }
            }
        }
        out_ += '"';
    }

    std::string out_;
    std::vector<char> first_;
    bool pretty_;
    bool afterKey_ = false;
};

} // namespace kentra
