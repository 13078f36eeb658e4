#pragma once
// The computed printer colour guide: 73 hue rows of steps and numbers, each position an HLS colour.
#include "core/colour/colour_convert.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kentra {

class TPrinterColor {
public:
    static constexpr int kRows = 73;
    static constexpr int kGreyRow = 36;
    static constexpr int kFirstPage = 1;
    static constexpr int kLastPage = 1087;
    // Every position of the guide, rows 0..72 (fewer on rows 36..72).
    static constexpr int kPositions = 36 * 15 * 36 + 7 * 36 + 36 * 15 * 12;

    static constexpr int StepCount(int row) { return row == kGreyRow ? 7 : 15; }
    static constexpr int NumberCount(int row) { return row > kGreyRow ? 12 : 36; }
    // The page of a (row, step); 0 when the pair is outside the guide.
    static int PageOf(int row, int step);
    // Decodes a page into (row, step); false for a page outside 1..1087.
    static bool DecodePage(int page, int& row, int& step);

    uint16_t row = 0;   // 0..72
    uint16_t step = 0;  // 0..14
    uint8_t number = 0; // 0..35
    double H = 0.0, L = 0.0, S = 0.0;

    TPrinterColor() { SetCode(0, 0, 0); }

    void SetCode(int row, int number, int step);
    // Decodes the page and computes H and S; false (nothing changed) for a page outside the guide.
    bool SetPage(int page);
    void SetNumber(int number);
    int GetPage() const { return PageOf(row, step); }
    int GetNumber() const { return number; }
    void ConvertHS();
    void ConvertL();
    void GetRGB(uint8_t& r, uint8_t& g, uint8_t& b) const { HLS2RGB(H, L, S, r, g, b); }
    TColor GetColor() const { return HLS2TColor(H, L, S); }

    // The colour of any position, computed as SetCode + GetRGB would.
    static void PositionRGB(int row, int step, int number, uint8_t& r, uint8_t& g, uint8_t& b);

    // Nearest guide position (0-based row, number and step) by the nearest-colour rule; always
    // true. Reads a table built once, so the search allocates nothing and leaves this object as it is.
    bool SearchRGB(int r, int g, int b, int& rowOut, int& numberOut, int& stepOut) const;

    // "row+1-step+1:number+1" of a page and number; empty for a page outside the guide.
    static std::string PN2Code(int page, int number);

    // A typed code "RR-SS:NN" (1-based, zero-padded). On success gives back the 1-based row,
    // number and step.
    static bool SearchPrinterColor(std::string_view text, int& rowOut, int& numberOut, int& stepOut);
};

} // namespace kentra
