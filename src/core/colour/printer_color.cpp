/*
 * Computes the printer colour guide, in which each (row, step, number) position is an HLS colour
 * and a page numbers each (row, step) pair. Rows 0..35 have 15 steps of 36 numbers. Row 36 is a
 * grey row of 7 steps, and rows 37..72 have 15 steps of 12 light numbers. A table of every
 * position's RGB is built once on first use, so SearchRGB can scan it in walking order without
 * recomputing. Codes convert between pages and numbers and the "RR-SS:NN" text.
 */
#include "core/colour/printer_color.h"

#include <array>
#include <cstdio>

namespace kentra {

namespace {

struct GuideTable {
    // Colours in walking order: rows, then steps, then numbers.
    std::array<uint8_t, TPrinterColor::kPositions * 3> rgb{};

    GuideTable() {
        size_t k = 0;
        for (int row = 0; row < TPrinterColor::kRows; ++row)
            for (int step = 0; step < TPrinterColor::StepCount(row); ++step)
                for (int number = 0; number < TPrinterColor::NumberCount(row); ++number) {
                    // The loop order here must match the walk in SearchRGB, which reads this table
                    // by position only.
                    TPrinterColor::PositionRGB(row, step, number, rgb[k], rgb[k + 1], rgb[k + 2]);
                    k += 3;
                }
    }
};

const GuideTable& guideTable() {
    static const GuideTable table;
    return table;
}

void computeHS(int row, int step, double& H, double& S) {
    // On the grey row, step 0 has no hue and steps 1..6 give hues 0, 60, ... 300 at saturation
    // 0.05.
    if (row == TPrinterColor::kGreyRow) {
        if (step == 0) {
            H = kNoHue;
            S = 0.0;
        } else {
            H = step * 60.0 - 60.0;
            S = 0.05;
        }
        return;
    }
    // b runs 0..539 over the 15 steps of each hue row; b % 15 is the step. For example, row 2,
    // step 4 gives b = 34, H ≈ 22.67 and S ≈ 0.757; step 0 gives S 1.0 and step 14 gives S 0.15.
    int b = row < TPrinterColor::kGreyRow ? row * 15 + step : (row - 37) * 15 + step;
    H = b / 540.0 * 360.0;
    S = 1.0 - (b % 15) * 0.85 / 14.0;
}

double computeL(int row, int number) {
    // Hue rows span L 0..1, the grey row 0.025..0.875, and rows after grey 0.7..0.975 over numbers
    // 0..11.
    if (row < TPrinterColor::kGreyRow) return number / 35.0;
    if (row == TPrinterColor::kGreyRow) return 0.85 * number / 35.0 + 0.025;
    return 0.3 * number / 12.0 + 0.7;
}

// A two-character field of digits, blanks allowed around them as an unfinished edit leaves them.
bool field(std::string_view f, int& out) {
    // For example, "3 " gives 3; "  " has no digit and gives false; "a1" gives false.
    int v = 0;
    bool digit = false;
    for (char c : f) {
        if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            digit = true;
        } else if (c != ' ') {
            return false;
        }
    }
    out = v;
    return digit;
}

} // namespace

int TPrinterColor::PageOf(int row, int step) {
    if (row < 0 || row >= kRows || step < 0 || step >= StepCount(row)) return 0;
    // Hue rows take pages 1..540, the grey row 541..547, and rows 37..72 take 548..1087.
    if (row < kGreyRow) return row * 15 + step + 1;
    if (row == kGreyRow) return step + 541;
    return (row - 37) * 15 + step + 548;
}

bool TPrinterColor::DecodePage(int page, int& rowOut, int& stepOut) {
    if (page < kFirstPage || page > kLastPage) return false;
    int c = page - 1;
    // For example, page 545 gives c = 544, which is grey step 4; page 548 gives c = 547, which is
    // row 37, step 0.
    if (c < 540) {
        rowOut = c / 15;
        stepOut = c % 15;
    } else if (c > 546) {
        rowOut = (c - 547) / 15 + 37;
        stepOut = (c - 547) % 15;
    } else {
        rowOut = kGreyRow;
        stepOut = c - 540;
    }
    return true;
}

void TPrinterColor::SetCode(int r, int n, int s) {
    row = uint16_t(r);
    number = uint8_t(n);
    step = uint16_t(s);
    ConvertHS();
    ConvertL();
}

bool TPrinterColor::SetPage(int page) {
    int r, s;
    // Only H and S are recomputed here; L keeps its old value until ConvertL or SetNumber runs.
    if (!DecodePage(page, r, s)) return false;
    row = uint16_t(r);
    step = uint16_t(s);
    ConvertHS();
    return true;
}

void TPrinterColor::SetNumber(int n) {
    number = uint8_t(n);
    ConvertL();
}

void TPrinterColor::ConvertHS() {
    computeHS(row, step, H, S);
}
void TPrinterColor::ConvertL() {
    L = computeL(row, number);
}

void TPrinterColor::PositionRGB(int row, int step, int number, uint8_t& r, uint8_t& g, uint8_t& b) {
    double H, S;
    computeHS(row, step, H, S);
    HLS2RGB(H, computeL(row, number), S, r, g, b);
}

bool TPrinterColor::SearchRGB(int r, int g, int b, int& rowOut, int& numberOut, int& stepOut) const {
    const uint8_t* p = guideTable().rgb.data();
    TSearchColor search(r, g, b);
    int bestRow = 0, bestStep = 0, bestNumber = 0;
    for (int row = 0; row < kRows; ++row) {
        const int steps = StepCount(row), numbers = NumberCount(row);
        for (int step = 0; step < steps; ++step) {
            for (int number = 0; number < numbers; ++number, p += 3) {
                // Worse candidates keep the current best; an exact match ends the whole walk
                // early.
                auto o = search.Offer(p[0], p[1], p[2]);
                if (o == TSearchColor::Worse) continue;
                bestRow = row;
                bestStep = step;
                bestNumber = number;
                if (o == TSearchColor::Exact) goto done;
            }
        }
    }
done:
    rowOut = bestRow;
    numberOut = bestNumber;
    stepOut = bestStep;
    return search.Found();
}

std::string TPrinterColor::PN2Code(int page, int number) {
    int row, step;
    if (!DecodePage(page, row, step)) return {};
    char buf[48];
    // This text is not zero-padded; for example, page 545 with number 0 gives "37-5:1".
    std::snprintf(buf, sizeof buf, "%d-%d:%d", row + 1, step + 1, number + 1);
    return buf;
}

bool TPrinterColor::SearchPrinterColor(std::string_view text, int& rowOut, int& numberOut, int& stepOut) {
    // A number field left as two blanks is refused before the layout is checked.
    if (text.size() >= 8 && text[6] == ' ' && text[7] == ' ') return false;
    if (text.size() != 8 || text[2] != '-' || text[5] != ':') return false;
    int row, step, number;
    if (!field(text.substr(0, 2), row) || !field(text.substr(3, 2), step) ||
        !field(text.substr(6, 2), number))
        return false;
    // The fields are 1-based, so the counts are looked up for row - 1. For example, "37-08:01"
    // fails because the grey row has 7 steps, and "38-01:13" fails because later rows have 12
    // numbers.
    if (row < 1 || row > kRows) return false;
    if (step < 1 || step > StepCount(row - 1)) return false;
    if (number < 1 || number > NumberCount(row - 1)) return false;
    rowOut = row;
    numberOut = number;
    stepOut = step;
    return true;
}

} // namespace kentra
