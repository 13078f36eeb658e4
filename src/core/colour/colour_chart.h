#pragma once
// Figures of the colour windows: the colour chart's cells and labels, the texts of the palette
// list, and chip sheets (lines of labelled colour chips) for printed library and chart pages.
#include "core/colour/colour_convert.h"
#include "core/imaging/pixel_region.h"

#include <string>
#include <vector>

namespace kentra {

class TColorData;
class TColorLibrary;
class TPalette;
struct ColourLibraries;

// The last palette entry the grids and the chart show.
constexpr int kLastShownEntry = 251;

// The chart: a label column and 16 entry columns, 16 rows.
constexpr int kChartColumns = 17;
constexpr int kChartRows = 16;
// Palette entry of a chart cell; 0 for the label column and for cells past the last shown entry.
int chartEntry(int row, int column);
// "0-15" .. "224-239", "240-250": the entry numbers (index - 1) of a row.
std::string chartRowLabel(int row);
// The printed form, "0 -> 15" .. "240 -> 250".
std::string chartPrintRowLabel(int row);

// What a pointer over an entry shows: kind name and code; a plain colour " c - m - y".
std::string entryDescription(const TColorData& entry, const ColourLibraries* libraries);

// The texts of one row of the palette list.
struct PaletteListRow {
    std::string number, kind, code, cmy, hls, percent;
    bool protect = false;
};
PaletteListRow paletteListRow(const TColorData& entry, int index, const ColourLibraries* libraries,
                              double percent = 0.0);

// A printed line: a label and colour chips with their codes.
struct ColourChip {
    TColor color = 0;
    std::string code;
};
struct ChipLine {
    int page = 0; // the library page (1-based) or chart row the line belongs to
    std::string label;
    std::vector<ColourChip> chips;
};

// Chips per line of each printed kind.
constexpr int kChartChipsPerLine = 16;
constexpr int kLibraryChipsPerLine = 7;
constexpr int kGuideChipsPerLine = 12;

// The chart rows of the working palette.
std::vector<ChipLine> paletteChartLines(const TPalette& palette, const ColourLibraries* libraries);
// Guide rows first .. first + count - 1 (0-based, clipped to the guide): a line per step, its
// numbers wrapped at kGuideChipsPerLine.
std::vector<ChipLine> printerGuideLines(int firstRow, int count);
// Library pages first .. first + count - 1 (0-based indexes, clipped): a line per page.
std::vector<ChipLine> libraryChipLines(const TColorLibrary& library, int firstPage, int count);

struct ChipSheetLayout {
    int width = 0, height = 0;
    int margin = 0;
    int titleHeight = 0; // title and page heading
    int labelWidth = 0;
    int chipsPerLine = 1;
    int chipWidth = 0, chipHeight = 0, gap = 0;
    int textHeight = 0; // code text under a chip
    int lineHeight = 0;
    int linesPerSheet = 0;

    // Where chip `chip` of line `line` (counted on its sheet) stands.
    PixelRect chipRect(int line, int chip) const;
    PixelRect labelRect(int line) const;
    int sheetCount(size_t lines) const {
        return linesPerSheet < 1 || lines == 0
                   ? 0
                   : int((lines + size_t(linesPerSheet) - 1) / size_t(linesPerSheet));
    }
};
// Lays out sheets of width x height pixels; large chips are square, small ones half as high.
// linesPerSheet is at least 1 even on a sheet too small for one line.
ChipSheetLayout layoutChipSheet(int width, int height, int chipsPerLine, bool large);

} // namespace kentra
