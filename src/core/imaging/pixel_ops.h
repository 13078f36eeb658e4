#pragma once
// Row-level pixel access shared by the picture class and its painter. A native value is what a
// pixel holds: 24 bits 0x00BBGGRR (stored blue, green, red), 8 bits an index, 1 bit 0 or 1.
#include <cstdint>
#include <cstring>

namespace kentra::pixel {

inline uint32_t get(const uint8_t* row, int bits, int x) {
    switch (bits) {
    case 24: {
        const uint8_t* p = row + 3 * x;
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    case 8:
        return row[x];
    default:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

inline void put(uint8_t* row, int bits, int x, uint32_t v) {
    switch (bits) {
    case 24: {
        uint8_t* p = row + 3 * x;
        p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v);
        break;
    }
    case 8:
        row[x] = uint8_t(v);
        break;
    default: {
        uint8_t m = uint8_t(0x80 >> (x & 7));
        if (v & 1)
            row[x >> 3] |= m;
        else
            row[x >> 3] &= uint8_t(~m);
    }
    }
}

inline uint32_t valueMask(int bits) {
    return bits == 24 ? 0xFFFFFFu : bits == 8 ? 0xFFu : 1u;
}

// Binary raster operation (modes 1..16): a truth table over pen and destination bits.
inline uint32_t rop2(int mode, uint32_t pen, uint32_t dst, uint32_t mask) {
    const unsigned t = unsigned(mode - 1) & 15;
    uint32_t r = 0;
    if (t & 1) r |= ~pen & ~dst;
    if (t & 2) r |= ~pen & dst;
    if (t & 4) r |= pen & ~dst;
    if (t & 8) r |= pen & dst;
    return r & mask;
}

// Ternary raster operation on one byte (or one bit in the low bit): table = bits 16..23 of the code.
inline uint8_t rop3(uint8_t table, uint8_t p, uint8_t s, uint8_t d) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(table >> i & 1)) continue;
        uint8_t m = uint8_t((i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d));
        r |= m;
    }
    return r;
}

inline void fillSpan(uint8_t* row, int bits, int x0, int x1, uint32_t v) {
    if (x1 <= x0) return;
    if (bits == 8) {
        std::memset(row + x0, int(v & 0xFF), size_t(x1 - x0));
    } else if (bits == 24) {
        const uint8_t b = uint8_t(v >> 16), g = uint8_t(v >> 8), r = uint8_t(v);
        if (b == g && g == r) {
            std::memset(row + 3 * x0, b, size_t(3 * (x1 - x0)));
            return;
        }
        uint8_t* p = row + 3 * x0;
        for (int x = x0; x < x1; ++x, p += 3) p[0] = b, p[1] = g, p[2] = r;
    } else {
        for (int x = x0; x < x1; ++x) put(row, bits, x, v);
    }
}

} // namespace kentra::pixel
