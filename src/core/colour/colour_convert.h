#pragma once
// Colour conversions shared by every colour tool: HLS, the two 24-bit colour layouts, palette
// quads, the label contrast colour and the nearest-colour rule.
//
// TColor is 0x00BBGGRR (red in the low byte); an "RGB value" is 0x00RRGGBB (blue in the low byte).
#include <cstdint>
#include <cstdlib>

namespace kentra {

using TColor = uint32_t;

// A palette quad: blue, green, red and one byte that is kept as it is.
struct RgbQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
    bool operator==(const RgbQuad&) const = default;
};

// Hue of a colour without saturation.
constexpr double kNoHue = 999.0;

// H in degrees, L and S in 0..1. Components outside 0..255 (from out-of-range input) are clamped.
void HLS2RGB(double H, double L, double S, uint8_t& r, uint8_t& g, uint8_t& b);
// A grey gives S = 0 and H = kNoHue.
void RGB2HLS(uint8_t r, uint8_t g, uint8_t b, double& H, double& L, double& S);
TColor HLS2TColor(double H, double L, double S);
void TColor2HLS(TColor colour, double& H, double& L, double& S);
RgbQuad HLS2RGBQUAD(double H, double L, double S);
void RGBQUAD2HLS(const RgbQuad& quad, double& H, double& L, double& S);

constexpr TColor RGB2TColor(uint8_t r, uint8_t g, uint8_t b) {
    return TColor(r) | TColor(g) << 8 | TColor(b) << 16;
}
constexpr void TColor2RGB(TColor colour, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t(colour);
    g = uint8_t(colour >> 8);
    b = uint8_t(colour >> 16);
}
// Swap red and blue between 0x00BBGGRR and 0x00RRGGBB (the top byte is dropped).
constexpr uint32_t TColorToRGB(TColor colour) {
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}
constexpr TColor RGBToTColor(uint32_t rgb) {
    return TColorToRGB(rgb);
}
constexpr uint32_t RGBToColor24(uint32_t rgb) {
    return rgb & 0xFFFFFF;
}
constexpr uint32_t Color24ToRGB(uint32_t colour) {
    return colour & 0xFFFFFF;
}
constexpr uint32_t PackRGB(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
// The colour of a label drawn on the given colour.
constexpr TColor TColorToBW(TColor colour) {
    return (colour & 0xFF) + (colour >> 8 & 0xFF) + (colour >> 16 & 0xFF) >= 384 ? kBlack : kWhite;
}

// 6-bit colour components of old files are widened to 8 bits; bytes above 63 saturate.
constexpr uint8_t Widen6(uint8_t v) {
    unsigned w = unsigned(v) * 4 + (v >> 4);
    return uint8_t(w > 255 ? 255 : w);
}

// The nearest-colour rule. Candidates are offered in order; the caller keeps the position of
// the last candidate that was Better or Exact, and stops at Exact.
class TSearchColor {
public:
    enum Outcome { Worse, Better, Exact };

    TSearchColor(int r, int g, int b) : r_(r), g_(g), b_(b) {}

    Outcome Offer(int r, int g, int b) {
        int d1 = std::abs(r - r_), d2 = std::abs(g - g_), d3 = std::abs(b - b_);
        int sum = d1 + d2 + d3;
        if (sum < bestSum_ || (sum == bestSum_ && d1 < bestSpread_ && d2 < bestSpread_ && d3 < bestSpread_)) {
            bestSum_ = sum;
            bestSpread_ = d1 > d2 ? (d1 > d3 ? d1 : d3) : (d2 > d3 ? d2 : d3);
            found_ = true;
            return sum == 0 ? Exact : Better;
        }
        return Worse;
    }
    bool Found() const { return found_; }
    int BestSum() const { return bestSum_; }

private:
    int r_, g_, b_;
    int bestSum_ = 768;
    int bestSpread_ = 256;
    bool found_ = false;
};

} // namespace kentra
