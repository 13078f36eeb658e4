/*
 * Turns palette and guide data into chart texts and layouts: 16-entry row labels, a description
 * and a list row for each entry, chip lines for a palette, the printer colour guide and a stored
 * library, and the pixel geometry of a chip sheet. The line builders return ChipLine values (line
 * number, label, chips) with no drawing involved. layoutChipSheet sizes a sheet once, and chipRect
 * and labelRect then place each line's label and chips on it.
 */
#include "core/colour/colour_chart.h"

#include "core/colour/color_data.h"
#include "core/colour/colour_library.h"
#include "core/colour/palette.h"
#include "core/colour/printer_color.h"

#include <algorithm>
#include <cstdio>

namespace kentra {

namespace {

// Output longer than 159 characters is cut off by snprintf.
std::string format(const char* fmt, auto... args) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Unlike the code text of CodeText, it has a leading space and spaced dashes.
std::string plainCode(const TColorData& e) {
    return format(" %d - %d - %d", 255 - e.color.rgbRed, 255 - e.color.rgbGreen, 255 - e.color.rgbBlue);
}

bool isPlain(const TColorData& e) {
    return !e.IsUser() && e.BaseKind() == ckNormal && e.page == 0;
}

} // namespace

int chartEntry(int row, int column) {
    // Column 0 never maps to an entry, so entry 0 is never shown. Row 2, column 3 gives 2*16+3 =
    // 35, and entries past kLastShownEntry give 0.
    if (row < 0 || row >= kChartRows || column < 1 || column >= kChartColumns) return 0;
    const int entry = row * 16 + column;
    return entry > kLastShownEntry ? 0 : entry;
}

std::string chartRowLabel(int row) {
    // Row 1 gives "16-31"; the last row's end is capped.
    return format("%d-%d", row * 16, std::min(row * 16 + 15, kLastShownEntry - 1));
}

std::string chartPrintRowLabel(int row) {
    return format("%d -> %d", row * 16, std::min(row * 16 + 15, kLastShownEntry - 1));
}

std::string entryDescription(const TColorData& entry, const ColourLibraries* libraries) {
    return KindName(entry) + "  " + (isPlain(entry) ? plainCode(entry) : CodeText(entry, libraries));
}

PaletteListRow paletteListRow(const TColorData& e, int index, const ColourLibraries* libraries,
                              double percent) {
    PaletteListRow row;
    // Shown zero-based: index 1 is listed as "0".
    row.number = std::to_string(index - 1);
    row.kind = KindName(e);
    if (e.IsUser()) {
        // User book colours add the book code in parentheses after the library and colour names.
        row.code = e.BaseKind() == ckBook ? format("%s - %s:(%s)", e.libraryName.c_str(), e.colorName.c_str(),
                                                   e.bookCode.c_str())
                                          : format("%s - %s ", e.libraryName.c_str(), e.colorName.c_str());
    } else {
        row.code = CodeText(e, libraries);
    }
    row.cmy = format("%d - %d - %d", 255 - e.color.rgbRed, 255 - e.color.rgbGreen, 255 - e.color.rgbBlue);
    double H, L, S;
    RGBQUAD2HLS(e.color, H, L, S);
    // A colour with no hue is shown with hue 0.
    if (H == kNoHue) H = 0;
    row.hls = format("%.0f / %.0f / %.0f", H, L * 100, S * 100);
    // The percentage text is left empty unless percent is positive.
    if (percent > 0) row.percent = format("%.3f %%", percent);
    row.protect = e.GetProtect();
    return row;
}

std::vector<ChipLine> paletteChartLines(const TPalette& palette, const ColourLibraries* libraries) {
    std::vector<ChipLine> lines;
    for (int r = 0; r < kChartRows; ++r) {
        ChipLine line{r + 1, chartPrintRowLabel(r), {}};
        for (int c = 1; c < kChartColumns; ++c) {
            const int i = chartEntry(r, c);
            // Stops at the first 0 from chartEntry, so the last row ends at kLastShownEntry.
            if (i == 0) break;
            const TColorData& e = palette.GetColorData(i);
            line.chips.push_back({e.GetColor(), CodeText(e, libraries)});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<ChipLine> printerGuideLines(int firstRow, int count) {
    std::vector<ChipLine> lines;
    // Rows are clamped to [0, kRows), and a negative count gives no lines.
    const int last = std::min(TPrinterColor::kRows, firstRow + std::max(0, count));
    for (int row = std::max(0, firstRow); row < last; ++row) {
        for (int step = 0; step < TPrinterColor::StepCount(row); ++step) {
            const int page = TPrinterColor::PageOf(row, step);
            for (int n0 = 0; n0 < TPrinterColor::NumberCount(row); n0 += kGuideChipsPerLine) {
                // Each step is split into lines of at most kGuideChipsPerLine chips, and only its
                // first line gets the 1-based "row-step" label.
                ChipLine line{row + 1, n0 == 0 ? format("%d-%d", row + 1, step + 1) : std::string(), {}};
                const int n1 = std::min(n0 + kGuideChipsPerLine, TPrinterColor::NumberCount(row));
                for (int n = n0; n < n1; ++n) {
                    uint8_t r, g, b;
                    TPrinterColor::PositionRGB(row, step, n, r, g, b);
                    line.chips.push_back({RGB2TColor(r, g, b), TPrinterColor::PN2Code(page, n)});
                }
                lines.push_back(std::move(line));
            }
        }
    }
    return lines;
}

std::vector<ChipLine> libraryChipLines(const TColorLibrary& library, int firstPage, int count) {
    std::vector<ChipLine> lines;
    const int last = std::min(library.PageCount(), firstPage + std::max(0, count));
    for (int p = std::max(0, firstPage); p < last; ++p) {
        const TColorLibraryPage& page = library.Page(p);
        ChipLine line{p + 1, std::to_string(page.key), {}};
        // Entries past kLibraryChipsPerLine on a page are left out; the line is labelled with the
        // page key.
        for (size_t i = 0; i < page.entries.size() && i < size_t(kLibraryChipsPerLine); ++i)
            line.chips.push_back({page.entries[i].Color(), library.Code(page.entries[i])});
        lines.push_back(std::move(line));
    }
    return lines;
}

// Example: 800 x 600 with 10 chips, not large, gives margin 20, title 42, label 88 and gap 5; room
// 672 gives chip width 62, chip height 31, text 12 and line height 53, so (600-40-42)/53 = 9 lines
// fit.
ChipSheetLayout layoutChipSheet(int width, int height, int chipsPerLine, bool large) {
    ChipSheetLayout l;
    l.width = std::max(1, width);
    l.height = std::max(1, height);
    l.chipsPerLine = std::max(1, chipsPerLine);
    l.margin = std::max(4, l.width / 40);
    l.titleHeight = std::max(24, l.height / 14);
    l.labelWidth = std::max(30, l.width / 9);
    l.gap = std::max(2, l.width / 150);
    const int room = l.width - 2 * l.margin - l.labelWidth;
    l.chipWidth = std::max(4, room / l.chipsPerLine - l.gap);
    l.chipHeight = large ? l.chipWidth : std::max(3, l.chipWidth / 2);
    l.textHeight = std::max(10, l.chipWidth / 5);
    l.lineHeight = l.chipHeight + l.textHeight + 2 * l.gap;
    l.linesPerSheet = std::max(1, (l.height - 2 * l.margin - l.titleHeight) / l.lineHeight);
    return l;
}

PixelRect ChipSheetLayout::chipRect(int line, int chip) const {
    // Chips step by chipWidth plus gap, right of the label column, with a gap above the chip in
    // its line.
    const int x = margin + labelWidth + chip * (chipWidth + gap);
    const int y = margin + titleHeight + line * lineHeight + gap;
    return {x, y, x + chipWidth, y + chipHeight};
}

PixelRect ChipSheetLayout::labelRect(int line) const {
    const int y = margin + titleHeight + line * lineHeight + gap;
    // The label spans the chip's height and ends one gap before the first chip.
    return {margin, y, margin + labelWidth - gap, y + chipHeight};
}

} // namespace kentra
