#pragma once
// A colour channel from a computed value.
#include <cstdint>

namespace kentra {

// 0 below zero (and for NaN), 255 from 255 up, else truncated toward zero.
inline uint8_t clampByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return uint8_t(v);
}

} // namespace kentra
