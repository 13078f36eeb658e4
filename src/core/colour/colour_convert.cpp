/*
 * Converts between HLS and 8-bit RGB, and routes TColor values and palette quads through the same
 * two core routines. HLS2RGB builds two bounds, m1 and m2, from lightness and saturation, then
 * samples hueValue at three hue offsets, one per channel. RGB2HLS takes lightness from the largest
 * and smallest channels and measures hue from whichever channel is largest.
 */
#include "core/colour/colour_convert.h"

#include "core/imaging/clamp_byte.h"

#include <cmath>

namespace kentra {

namespace {

// A unit value as a colour channel.
uint8_t toByte(double v) {
    // Out-of-range unit values are clamped rather than wrapped; for example, 1.2 gives 306, which
    // clampByte limits.
    return clampByte(v * 255.0);
}

// Ramps between m1 and m2 around the hue circle. h is shifted by at most one turn, so only inputs
// from -360 to 720 fold into range; for example, H = 300 plus 120 gives 420, which becomes 60 and
// returns m2.
double hueValue(double m1, double m2, double h) {
    if (h > 360.0)
        h -= 360.0;
    else if (h < 0.0)
        h += 360.0;
    if (h < 60.0) return m1 + (m2 - m1) * h / 60.0;
    if (h < 180.0) return m2;
    if (h < 240.0) return m1 + (m2 - m1) * (240.0 - h) / 60.0;
    return m1;
}

} // namespace

void HLS2RGB(double H, double L, double S, uint8_t& r, uint8_t& g, uint8_t& b) {
    double m2 = L <= 0.5 ? L * (1.0 + S) : L + S - L * S;
    double m1 = 2.0 * L - m2;
    // With no saturation, both m1 and m2 equal L, so grey is written directly and the hue, even
    // kNoHue, is ignored.
    if (S == 0.0) {
        r = g = b = toByte(L);
        return;
    }
    r = toByte(hueValue(m1, m2, H + 120.0));
    g = toByte(hueValue(m1, m2, H));
    b = toByte(hueValue(m1, m2, H - 120.0));
}

void RGB2HLS(uint8_t r8, uint8_t g8, uint8_t b8, double& H, double& L, double& S) {
    double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    double mx = std::fmax(r, std::fmax(g, b));
    double mn = std::fmin(r, std::fmin(g, b));
    L = (mx + mn) / 2.0;
    if (mx == mn) {
        S = 0.0;
        H = kNoHue;
        return;
    }
    double d = mx - mn;
    // For pure red, mx is 1, mn is 0 and L is 0.5, so S = 1 / 1 = 1 and H = 0.
    S = L <= 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    if (r == mx)
        H = (g - b) / d;
    else if (g == mx)
        H = (b - r) / d + 2.0;
    else
        H = (r - g) / d + 4.0;
    // H is first measured in sixths of a turn, from -1 to 5. Scaling by 60 and adding one turn to
    // negatives gives 0 to 360; for example, magenta gives -1, then -60, then 300.
    H *= 60.0;
    if (H < 0.0) H += 360.0;
}

TColor HLS2TColor(double H, double L, double S) {
    uint8_t r, g, b;
    HLS2RGB(H, L, S, r, g, b);
    return RGB2TColor(r, g, b);
}

void TColor2HLS(TColor colour, double& H, double& L, double& S) {
    uint8_t r, g, b;
    TColor2RGB(colour, r, g, b);
    RGB2HLS(r, g, b, H, L, S);
}

RgbQuad HLS2RGBQUAD(double H, double L, double S) {
    RgbQuad q;
    HLS2RGB(H, L, S, q.rgbRed, q.rgbGreen, q.rgbBlue);
    return q;
}

void RGBQUAD2HLS(const RgbQuad& quad, double& H, double& L, double& S) {
    RGB2HLS(quad.rgbRed, quad.rgbGreen, quad.rgbBlue, H, L, S);
}

} // namespace kentra
