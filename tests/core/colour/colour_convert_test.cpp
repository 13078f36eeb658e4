/*
 * Tests the colour conversions: RGB to HLS and back for greys, known colours and a coarse sample
 * of the whole RGB cube, plus clamping of lightness outside its range. It also checks the helpers
 * that pack colours into the TColor and RGB byte orders, the grey threshold for black or white
 * labels, Widen6, and the order in which TSearchColor ranks candidate colours.
 */
#include "core/colour/colour_convert.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kentra;

TEST(ColourConvert, GreysHaveNoHueAndComeBackExactly) {
    for (int v = 0; v < 256; ++v) {
        double H, L, S;
        RGB2HLS(uint8_t(v), uint8_t(v), uint8_t(v), H, L, S);
        // A grey gets kNoHue rather than a hue of 0, and its saturation is 0.
        EXPECT_EQ(H, kNoHue);
        EXPECT_EQ(S, 0.0);
        uint8_t r, g, b;
        HLS2RGB(H, L, S, r, g, b);
        // Greys must come back byte-exact, with no one-step loss.
        EXPECT_EQ(r, v);
        EXPECT_EQ(g, v);
        EXPECT_EQ(b, v);
    }
}

TEST(ColourConvert, KnownHlsValues) {
    struct Case {
        uint8_t r, g, b;
        double H, L, S;
    } cases[] = {
        {255, 0, 0, 0, 0.5, 1},     {0, 255, 0, 120, 0.5, 1},  {0, 0, 255, 240, 0.5, 1},
        {255, 0, 255, 300, 0.5, 1}, {255, 255, 0, 60, 0.5, 1}, {128, 64, 64, 0, 0.376470588, 0.333333333},
    };
    for (const auto& c : cases) {
        double H, L, S;
        RGB2HLS(c.r, c.g, c.b, H, L, S);
        EXPECT_NEAR(H, c.H, 1e-9);
        EXPECT_NEAR(L, c.L, 1e-6);
        EXPECT_NEAR(S, c.S, 1e-6);
    }
}

TEST(ColourConvert, RoundTripStaysWithinOneStep) {
    // Cutting to an integer may lose at most one step per component.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 13) {
                double H, L, S;
                RGB2HLS(uint8_t(r), uint8_t(g), uint8_t(b), H, L, S);
                uint8_t r2, g2, b2;
                HLS2RGB(H, L, S, r2, g2, b2);
                ASSERT_LE(std::abs(r - r2), 1) << r << "," << g << "," << b;
                ASSERT_LE(std::abs(g - g2), 1);
                ASSERT_LE(std::abs(b - b2), 1);
            }
}

TEST(ColourConvert, OutOfRangeInputIsClampedNotUndefined) {
    uint8_t r, g, b;
    // A lightness of 2.0 clamps to white and -1.0 to black. A NaN lightness must still give a
    // defined 0.
    HLS2RGB(0, 2.0, 0, r, g, b);
    EXPECT_EQ(r, 255);
    HLS2RGB(0, -1.0, 0.5, r, g, b);
    EXPECT_EQ(r, 0);
    HLS2RGB(0, std::nan(""), 0.5, r, g, b);
    EXPECT_EQ(g, 0);
}

TEST(ColourConvert, PackersAndLabelContrast) {
    // TColor keeps red in the low byte and blue in the third byte, so 12, 34, 56 packs as
    // 0x563412.
    EXPECT_EQ(RGB2TColor(0x12, 0x34, 0x56), 0x563412u);
    uint8_t r, g, b;
    TColor2RGB(0x563412, r, g, b);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(b, 0x56);
    // The top byte 0xFF is dropped and the byte order reversed.
    EXPECT_EQ(TColorToRGB(0xFF563412), 0x123456u);
    EXPECT_EQ(RGBToTColor(0x123456), 0x563412u);
    EXPECT_EQ(RGBToColor24(0xAB123456), 0x123456u);
    // A grey of 128 gets a black label and 127 a white one, so the switch lies between them.
    EXPECT_EQ(TColorToBW(RGB2TColor(128, 128, 128)), kBlack);
    EXPECT_EQ(TColorToBW(RGB2TColor(127, 127, 127)), kWhite);
    // Widen6 spreads 0..63 over 0..255, with 32 giving 130; inputs above 63 stay at 255.
    EXPECT_EQ(Widen6(63), 255);
    EXPECT_EQ(Widen6(32), 130);
    EXPECT_EQ(Widen6(0), 0);
    EXPECT_EQ(Widen6(200), 255);
}

TEST(ColourConvert, NearestColourRule) {
    // An equal sum wins only with a smaller largest difference; the first of equals stays.
    TSearchColor s(100, 100, 100);
    EXPECT_EQ(s.Offer(130, 100, 100), TSearchColor::Better); // sum 30, spread 30
    EXPECT_EQ(s.Offer(110, 110, 110), TSearchColor::Better); // sum 30, spread 10
    EXPECT_EQ(s.Offer(110, 110, 110), TSearchColor::Worse);  // same: first wins
    // This ties on sum 30 but has spread 30, which is worse than the held spread 10.
    EXPECT_EQ(s.Offer(100, 130, 100), TSearchColor::Worse);
    // Sum 5 beats the held sum 30 whatever the spread.
    EXPECT_EQ(s.Offer(105, 100, 100), TSearchColor::Better);
    EXPECT_EQ(s.Offer(100, 100, 100), TSearchColor::Exact);
    TSearchColor far(0, 0, 0);
    EXPECT_EQ(far.Offer(255, 255, 255), TSearchColor::Better); // 765 is still below 768
}
