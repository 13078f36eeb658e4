#pragma once
// Little-endian writer into a growing byte buffer; the one way every file format is written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kentra {

class BinWriter {
public:
    std::vector<uint8_t>& buffer() { return buf_; }
    const std::vector<uint8_t>& buffer() const { return buf_; }
    size_t size() const { return buf_.size(); }
    void reserve(size_t n) { buf_.reserve(n); }

    void u8(uint8_t v) { buf_.push_back(v); }
    void u16(uint16_t v) { little<2>(v); }
    void i32(int32_t v) { little<4>(uint32_t(v)); }
    void u32(uint32_t v) { little<4>(v); }
    void f64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        little<8>(v);
    }
    // Copied straight in: a resize would zero-fill a large block (a picture) before the copy.
    void bytes(const void* p, size_t n) {
        if (n == 0) return;
        const auto* b = static_cast<const uint8_t*>(p);
        if (buf_.capacity() - buf_.size() < n) buf_.reserve(std::max(buf_.capacity() * 2, buf_.size() + n));
        buf_.insert(buf_.end(), b, b + n);
    }
    void zeros(size_t n) { buf_.resize(buf_.size() + n, 0); }
    // Pads with zero bytes up to an absolute offset (no-op when already past it).
    void padTo(size_t offset) {
        if (buf_.size() < offset) zeros(offset - buf_.size());
    }
    // int32 n, n bytes.
    void countedText(std::string_view s) {
        i32(int32_t(s.size()));
        bytes(s.data(), s.size());
    }
    // int32 n, n characters, a zero byte. Texts hold no zero byte of their own.
    void terminatedText(std::string_view s) {
        size_t n = strnlen(s.data(), s.size());
        i32(int32_t(n));
        bytes(s.data(), n);
        u8(0);
    }

private:
    // Designs write hundreds of thousands of small numbers: one resize and plain stores each,
    // rather than a range insert per number.
    size_t grow(size_t n) {
        const size_t at = buf_.size();
        if (buf_.capacity() - at < n) buf_.reserve(std::max(buf_.capacity() * 2, at + n));
        buf_.resize(at + n);
        return at;
    }
    template <int N> void little(uint64_t v) {
        const size_t at = grow(N); // before data(): growing may move the buffer
        uint8_t* out = buf_.data() + at;
        for (int i = 0; i < N; ++i) out[i] = uint8_t(v >> (8 * i));
    }

    std::vector<uint8_t> buf_;
};

} // namespace kentra
