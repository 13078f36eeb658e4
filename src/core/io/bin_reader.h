#pragma once
// Little-endian reader over a byte span with a sticky error flag.
//
// Every length check is written as `n > remaining()` so that no sum can overflow, and a count
// or length that the rest of the input cannot hold is an error, never an allocation. Once an
// error is set every further read returns zero values and leaves the position where it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kentra {

class BinReader {
public:
    enum class Error { None, Truncated, Invalid };

    BinReader() = default;
    BinReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit BinReader(const std::vector<uint8_t>& v) : BinReader(v.data(), v.size()) {}

    size_t size() const { return size_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool ok() const { return err_ == Error::None; }
    bool failed() const { return err_ != Error::None; }
    Error error() const { return err_; }
    // Where the first error was found: the offset the reader had reached (for messages and for
    // triaging fuzz findings). Meaningful only once failed().
    size_t failOffset() const { return failPos_; }
    // Marks the input as damaged (a value read is impossible); the first error is kept.
    void fail(Error e = Error::Invalid) {
        if (err_ == Error::None) err_ = e, failPos_ = pos_;
    }

    // Moves to an absolute offset; an offset past the end is a truncation error.
    bool seek(size_t offset) {
        if (failed()) return false;
        if (offset > size_) {
            fail(Error::Truncated);
            return false;
        }
        pos_ = offset;
        return true;
    }
    bool skip(size_t n) {
        if (!need(n)) return false;
        pos_ += n;
        return true;
    }

    uint8_t u8() {
        if (!need(1)) return 0;
        return data_[pos_++];
    }
    int32_t i32() {
        if (!need(4)) return 0;
        uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
                     uint32_t(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return int32_t(v);
    }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t u32() { return uint32_t(i32()); }
    double f64() {
        if (!need(8)) return 0.0;
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | data_[pos_ + i];
        pos_ += 8;
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // Copies n bytes out; false (and nothing copied) when fewer remain.
    bool bytes(void* out, size_t n) {
        if (!need(n)) return false;
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // A view of the next n bytes, advancing past them; nullptr when fewer remain.
    const uint8_t* view(size_t n) {
        if (!need(n)) return nullptr;
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

    // A count of records of recordSize bytes each that the rest of the input must be able to hold.
    // Negative counts and counts the input cannot hold set the error and give 0.
    int32_t count(size_t recordSize) {
        const size_t at = pos_;
        int32_t n = i32();
        if (failed()) return 0;
        if (n < 0) {
            failAt(Error::Invalid, at); // the message points at the count itself
            return 0;
        }
        if (recordSize && size_t(n) > remaining() / recordSize) {
            fail(Error::Truncated);
            return 0;
        }
        return n;
    }

    // int32 n, n bytes, no terminator.
    std::string countedText() {
        int32_t n = count(1);
        std::string s;
        if (n > 0) s.assign(reinterpret_cast<const char*>(view(size_t(n))), size_t(n));
        return s;
    }
    // int32 n, n characters and a zero byte. The text ends at the first zero within the n bytes.
    std::string terminatedText() {
        const size_t at = pos_;
        int32_t n = i32();
        if (failed()) return {};
        if (n < 0) {
            failAt(Error::Invalid, at);
            return {};
        }
        // n characters plus the terminator must fit.
        if (size_t(n) >= remaining()) {
            fail(Error::Truncated);
            return {};
        }
        const char* p = reinterpret_cast<const char*>(view(size_t(n) + 1));
        return std::string(p, strnlen(p, size_t(n)));
    }

private:
    void failAt(Error e, size_t at) {
        if (err_ == Error::None) err_ = e, failPos_ = at;
    }
    bool need(size_t n) {
        if (failed()) return false;
        if (n > remaining()) {
            fail(Error::Truncated);
            return false;
        }
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    Error err_ = Error::None;
    size_t failPos_ = 0;
};

} // namespace kentra
