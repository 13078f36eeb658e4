#pragma once
// The yarn list's rules over the design's yarn table: cell texts, typed entries per column,
// material and optical property choices, adding and deleting yarns with the threading kept
// valid. Rows and columns are the grid's: row 0 is the header row and row r >= 1 shows yarn
// r - 1; column 0 holds the row letters.
#include <cstdint>
#include <string>
#include <vector>

#include "core/yarn/yarn.h"
#include "core/yarn/yarn_file.h"

namespace kentra {

class VelLayer;

enum YarnListColumn : int {
    kYlLetter = 0,
    kYlName = 1,
    kYlCode = 2,
    kYlMaker = 3,
    kYlCount = 4,
    kYlFilaments = 5,
    kYlColor = 6,
    kYlContraction = 7,
    kYlReflectance = 8,
    kYlTransmittance = 9,
    kYlMaterial = 10,
    kYlOptical = 11,
    kYlCost = 12,
    kYlDate = 13,
    kYlPreview = 14,
    kYarnListColumns = 15,
};

// Size of the yarn picture in the preview column.
constexpr int kYarnPreviewWidth = 80;
constexpr int kYarnPreviewHeight = 25;

// Column width in pixels; 0 outside 0..14.
int yarnListColumnWidth(int column);
// Language-table index ("YarnList") of a column's header; -1 for the letter and preview columns
// and outside 0..14.
int yarnListHeaderIndex(int column);
// Grid rows including the header: 30 up to 20 yarns, else yarns + 10, so empty rows always follow.
int yarnListRowCount(size_t yarnCount);
// 'A' for row 1, also for rows past the last yarn; empty for row 0 and below.
std::string yarnListRowLetter(int row);
// What a cell shows, in UTF-8. The colour column gives its C-M-Y text; the preview column and cells of rows
// without a yarn are empty; the letter column gives the row letter.
std::string yarnListCellText(const std::vector<Yarn>& yarns, int row, int column);
// "C-M-Y" of a 0x00BBGGRR colour: 255 minus red, green and blue.
std::string cmyText(int32_t color);

// The yarn a row shows, or nullptr.
Yarn* yarnAtRow(std::vector<Yarn>& yarns, int row);
const Yarn* yarnAtRow(const std::vector<Yarn>& yarns, int row);

enum class YarnEntryStatus {
    Applied,    // the yarns changed (or rows were appended)
    Unchanged,  // the column ignores the text or the text is empty where that changes nothing
    NotANumber, // the text is not a number (an integer in the filaments column); nothing changed
};

// Enter in the input edit: applies text (typed, UTF-8) to `column` of every row topRow..bottomRow.
// Rows holding a yarn change in place; each row past the end appends one default yarn that takes
// the value. Rows below 1 are skipped.
YarnEntryStatus enterYarnText(std::vector<Yarn>& yarns, int column, int topRow, int bottomRow,
                              const std::string& text);

// A material (column 10) or optical property (column 11) menu item on `row`: sets the code of a
// yarn row, or appends a default yarn with that code on the row right after the last yarn.
// False when nothing changed (other rows and columns).
bool chooseYarnCode(std::vector<Yarn>& yarns, int row, int column, uint8_t code);
// A colour picked in the colour column: sets a yarn row's colour, or appends a default yarn with
// it on the row right after the last yarn. False for other rows.
bool setYarnColour(std::vector<Yarn>& yarns, int row, int32_t colour);

// "Add": inserts a default yarn before the yarn of `row`, or appends it when the row holds no
// yarn. Returns the index of the new yarn.
int addYarnAtRow(std::vector<Yarn>& yarns, int row);
// "Delete": deletes the yarns of rows bottomRow down to topRow, never the first yarn; nothing at
// all when bottomRow lies past the last yarn. Every threading run whose yarn index is not below
// the new table length then refers to yarn 0. Returns the number of yarns deleted.
int deleteYarnRows(VelLayer& layer, int topRow, int bottomRow);
// Points threading runs at yarn 0 when their index is not below the table length, and rebuilds
// the needle cells of the bars.
void clampThreadingYarns(VelLayer& layer);

// Loads a yarn file into the yarn of `row`, or into a default yarn appended when the row is 0 or
// past the last yarn. On a failure nothing changes and nothing is appended.
ReadStatus loadYarnFileIntoRow(std::vector<Yarn>& yarns, int row, const std::string& path);

// The yarn image scaled (nearest pixel) into width x height pixels, blue-green-red, rows top
// first, no padding; empty when the yarn has no usable image.
std::vector<uint8_t> yarnPreviewPixels(const Yarn& y, int width = kYarnPreviewWidth,
                                       int height = kYarnPreviewHeight);

} // namespace kentra
