/*
 * Recolours a yarn picture. Load copies the rows into a reference bitmap and averages its
 * non-white pixels. Choose rebuilds the working bitmap from the reference, adding to each channel
 * the gap between the chosen colour and that average. Image turns the working bitmap back into
 * bytes. Load must come first; it resets the choice to the average, so the working picture starts
 * equal to the reference.
 */
#include "core/yarn/yarn_colour_change.h"

#include <algorithm>
#include <cstring>

#include "core/yarn/yarn.h"

namespace kentra {

bool YarnColourChange::Load(const std::vector<uint8_t>& image) {
    const size_t rowBytes = image.size() / kYarnImageRows;
    // Only whole 300-byte rows pass: 6000 bytes give 60 bytes, 20 pixels, per row.
    if (image.empty() || image.size() % (3 * kYarnImageRows) != 0) return false;
    const int w = int(rowBytes / 3);
    if (!reference_.Create(w, kYarnImageRows, nullptr, 24)) return false;
    uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (int y = 0; y < kYarnImageRows; ++y) {
        const uint8_t* src = image.data() + size_t(y) * rowBytes;
        std::memcpy(reference_.scanLine(y), src, rowBytes);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = src + 3 * x;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
            ++n;
        }
    }
    average_ = n ? uint32_t((sum[2] / n) | (sum[1] / n) << 8 | (sum[0] / n) << 16) : 0xFFFFFF;
    working_ = reference_;
    chosen_ = average_;
    return true;
}

void YarnColourChange::Choose(uint32_t colour) {
    chosen_ = colour & 0xFFFFFF;
    // Channels follow the byte order, blue first. Average 0x404040 and chosen 0x505030 shift blue
    // and green by +16 and red by -16, each result clamped to 0..255.
    const int shift[3] = {int(chosen_ >> 16 & 0xFF) - int(average_ >> 16 & 0xFF),
                          int(chosen_ >> 8 & 0xFF) - int(average_ >> 8 & 0xFF),
                          int(chosen_ & 0xFF) - int(average_ & 0xFF)};
    for (int y = 0; y < reference_.height(); ++y) {
        const uint8_t* src = reference_.scanLine(y);
        uint8_t* dst = working_.scanLine(y);
        for (int x = 0; x < reference_.width(); ++x) {
            const uint8_t* p = src + 3 * x;
            uint8_t* q = dst + 3 * x;
            // Pure white is never shifted, matching its exclusion from the average.
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
                q[0] = q[1] = q[2] = 255;
                continue;
            }
            for (int c = 0; c < 3; ++c) q[c] = uint8_t(std::clamp(p[c] + shift[c], 0, 255));
        }
    }
}

std::vector<uint8_t> YarnColourChange::Image() const {
    const size_t rowBytes = size_t(working_.width()) * 3;
    std::vector<uint8_t> out(rowBytes * size_t(working_.height()));
    for (int y = 0; y < working_.height(); ++y)
        std::memcpy(out.data() + y * rowBytes, working_.scanLine(y), rowBytes);
    return out;
}

} // namespace kentra
