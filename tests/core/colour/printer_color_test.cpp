/*
 * Checks the printer colour guide in four ways. It maps page numbers to a row and step and back,
 * and checks how the grey row and the light rows are coloured. It writes and reads "RR-SS:NN" code
 * texts. It checks that the table-driven RGB search picks the same guide position as a full walk
 * through SetCode. Pages are 1-based and counted row after row, so DecodePage and PageOf invert
 * each other on every page DecodePage accepts.
 */
#include "core/colour/printer_color.h"

#include <gtest/gtest.h>

using namespace kentra;

TEST(PrinterColor, PagesDecodeAndEncode) {
    struct Case {
        int page, row, step;
    } cases[] = {{1, 0, 0},    {15, 0, 14},  {16, 1, 0},   {540, 35, 14},
                 {541, 36, 0}, {547, 36, 6}, {548, 37, 0}, {1087, 72, 14}};
    for (const auto& c : cases) {
        int row, step;
        ASSERT_TRUE(TPrinterColor::DecodePage(c.page, row, step)) << c.page;
        EXPECT_EQ(row, c.row) << c.page;
        EXPECT_EQ(step, c.step) << c.page;
        EXPECT_EQ(TPrinterColor::PageOf(row, step), c.page);
    }
    int row, step;
    EXPECT_FALSE(TPrinterColor::DecodePage(0, row, step));
    EXPECT_FALSE(TPrinterColor::DecodePage(1088, row, step));
    // Row 36 has steps 0-6 only, so step 7 has no page and PageOf answers 0.
    EXPECT_EQ(TPrinterColor::PageOf(36, 7), 0);
    TPrinterColor pc;
    // A rejected page leaves the colour on its starting page 1.
    EXPECT_FALSE(pc.SetPage(0));
    EXPECT_EQ(pc.GetPage(), 1);
}

TEST(PrinterColor, GreyRowHasNoHueAndLightRowsAreLight) {
    TPrinterColor pc;
    ASSERT_TRUE(pc.SetPage(541));
    EXPECT_EQ(pc.row, 36);
    EXPECT_EQ(pc.H, kNoHue);
    EXPECT_EQ(pc.S, 0.0);
    for (int n = 0; n < 36; ++n) {
        pc.SetNumber(n);
        uint8_t r, g, b;
        pc.GetRGB(r, g, b);
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
    }
    pc.SetPage(543); // grey row, step 2: a tinted grey
    EXPECT_EQ(pc.H, 60.0);
    EXPECT_EQ(pc.S, 0.05);
    ASSERT_TRUE(pc.SetPage(548));
    EXPECT_EQ(pc.row, 37);
    EXPECT_EQ(pc.step, 0);
    pc.SetNumber(0);
    EXPECT_DOUBLE_EQ(pc.L, 0.7);
    pc.SetCode(2, 35, 3); // b = 33: H = 22, S = 1 - 3 * 0.85 / 14
    EXPECT_DOUBLE_EQ(pc.H, 33 / 540.0 * 360.0);
    EXPECT_DOUBLE_EQ(pc.S, 1.0 - 3 * 0.85 / 14.0);
    EXPECT_DOUBLE_EQ(pc.L, 1.0);
}

TEST(PrinterColor, CodeTexts) {
    // PN2Code writes 1-based fields without padding. Page 548 is row 37, step 0, so with number 11
    // it reads "38-1:12". Page 0 has no code and gives an empty text.
    EXPECT_EQ(TPrinterColor::PN2Code(1, 0), "1-1:1");
    EXPECT_EQ(TPrinterColor::PN2Code(548, 11), "38-1:12");
    EXPECT_EQ(TPrinterColor::PN2Code(0, 0), "");

    struct Case {
        const char* text;
        bool ok;
        int row = 0, step = 0, number = 0;
    } cases[] = {
        {"01-01:01", true, 1, 1, 1},   {"05-12:30", true, 5, 12, 30}, {"1-1:1", false},
        {"37-07:36", true, 37, 7, 36}, {"37-08:01", false},           {"38-15:12", true, 38, 15, 12},
        {"38-01:13", false},           {"74-01:01", false},           {"00-01:01", false},
        {"01-01:  ", false},           {"01-01: 5", true, 1, 1, 5},   {"0a-01:01", false},
        {"01-16:01", false},           {"01-01:37", false},           {"01-01:010", false},
    };
    // Each field must be two characters holding a 1-based value. "37-08" fails because the grey
    // row has only 7 steps, "38-01:13" fails because that row takes numbers up to 12, and a space
    // may stand for the leading zero of the number.
    for (const auto& c : cases) {
        int row = 0, number = 0, step = 0;
        EXPECT_EQ(TPrinterColor::SearchPrinterColor(c.text, row, number, step), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(step, c.step) << c.text;
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
}

// The table-driven search must give what walking the guide with SetCode gives.
TEST(PrinterColor, SearchMatchesTheWalkOverTheGuide) {
    const uint8_t probes[][3] = {{0, 0, 0},       {255, 255, 255}, {200, 30, 40}, {12, 180, 90},
                                 {128, 128, 128}, {250, 240, 200}, {60, 60, 200}, {1, 2, 3}};
    TPrinterColor pc;
    for (const auto& p : probes) {
        TSearchColor search(p[0], p[1], p[2]);
        int br = -1, bs = -1, bn = -1;
        for (int row = 0; row < TPrinterColor::kRows; ++row)
            for (int step = 0; step < TPrinterColor::StepCount(row); ++step)
                for (int n = 0; n < TPrinterColor::NumberCount(row); ++n) {
                    // SetCode takes the number before the step, unlike PositionRGB, which takes
                    // row, step, number.
                    pc.SetCode(row, n, step);
                    uint8_t r, g, b;
                    pc.GetRGB(r, g, b);
                    auto o = search.Offer(r, g, b);
                    // Every offer not reported Worse replaces the best, so the expected answer is
                    // the last such position in row, step, number order. The walk stops at the
                    // first exact match.
                    if (o != TSearchColor::Worse) br = row, bs = step, bn = n;
                    if (o == TSearchColor::Exact) goto done;
                }
    done:
        int row, number, step;
        ASSERT_TRUE(pc.SearchRGB(p[0], p[1], p[2], row, number, step));
        EXPECT_EQ(row, br);
        EXPECT_EQ(step, bs);
        EXPECT_EQ(number, bn);
    }
    // A colour of the guide is found exactly.
    uint8_t r, g, b;
    TPrinterColor::PositionRGB(40, 3, 7, r, g, b);
    int row, number, step;
    pc.SearchRGB(r, g, b, row, number, step);
    uint8_t r2, g2, b2;
    TPrinterColor::PositionRGB(row, step, number, r2, g2, b2);
    // Colours are compared rather than positions, since more than one position may hold the same
    // RGB.
    EXPECT_EQ(RGB2TColor(r, g, b), RGB2TColor(r2, g2, b2));
}
