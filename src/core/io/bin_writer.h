#pragma once
// Little-endian writer into a growing byte buffer; the one way every file format is written.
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
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void i32(int32_t v) {
        uint32_t u = uint32_t(v);
        uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        buf_.insert(buf_.end(), b, b + 4);
    }
    void u32(uint32_t v) { i32(int32_t(v)); }
    void f64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (8 * i));
        buf_.insert(buf_.end(), b, b + 8);
    }
    void bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        buf_.insert(buf_.end(), b, b + n);
    }
    void zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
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
    std::vector<uint8_t> buf_;
};

} // namespace kentra
