#pragma once
// SHA-256 digests, used to fingerprint pictures in the headless summaries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kentra {

class Sha256 {
public:
    Sha256();
    void update(const void* data, size_t size);
    std::array<uint8_t, 32> finish();

private:
    void block(const uint8_t* p);
    std::array<uint32_t, 8> h_;
    uint8_t buf_[64];
    size_t used_ = 0;
    uint64_t total_ = 0;
};

// Lower-case hexadecimal digest of the bytes.
std::string sha256Hex(const void* data, size_t size);

} // namespace kentra
