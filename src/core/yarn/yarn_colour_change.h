#pragma once
// The colour change of a yarn that carries a picture: every coloured pixel of the picture is
// shifted by the difference between the chosen colour and the picture's average colour.
#include <cstdint>
#include <vector>

#include "core/imaging/corvan_bitmap.h"

namespace kentra {

class YarnColourChange {
public:
    // From the yarn's image bytes (100 rows of imageSize / 300 pixels). False for an image that
    // is not whole rows.
    bool Load(const std::vector<uint8_t>& image);
    const TCorvanBitmap& Reference() const { return reference_; }
    const TCorvanBitmap& Working() const { return working_; }
    // Average colour of the non-white pixels (0x00BBGGRR); white when there is none.
    uint32_t Average() const { return average_; }
    uint32_t Chosen() const { return chosen_; }
    // The working picture follows the chosen colour.
    void Choose(uint32_t colour);
    // The working picture as image bytes.
    std::vector<uint8_t> Image() const;

private:
    TCorvanBitmap reference_, working_;
    uint32_t average_ = 0xFFFFFF;
    uint32_t chosen_ = 0xFFFFFF;
};

} // namespace kentra
