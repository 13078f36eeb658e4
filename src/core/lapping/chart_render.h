#pragma once
// The lapping chart picture: point-paper grid, lapping paths of the guide bars (single guide or
// repeat view), black-yarn pass and cursor. Works on any horizontal band of the picture, so the
// chart window renders only what is visible and the design view reuses the same pass.
//
// Coordinates: a picture of `pictureHeight` logical rows whose bottom row belongs to course 1;
// needle positions count from the picture's right edge leftwards. A band is the full picture
// width and the logical rows bandTop .. bandTop + band height - 1.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/document/vel_layer.h"
#include "core/imaging/corvan_bitmap.h"

namespace kentra {

struct Document;
class ChartSettings;

constexpr int kCellTileSize = 20;
// The grid bitmap never grows beyond this height; it is periodic, so bands of any chart are cut
// from it.
constexpr int kChartGridMaxHeight = 1000;
// The chart cursor colour, RGB 0, 128, 0.
constexpr uint32_t kChartCursorColor = 0x008000;

// Cell size in pixels for zoom 1, 2 or 4 ("X 1/4", "X 1/2", "X 1").
inline int chartCellSize(int zoom) {
    return 5 * zoom;
}

// --- cell tiles ---
// "cell.bmp", "cellg.bmp", "cellw.bmp" for background 0 (black), 1 (grey), 2 (white); others
// count as 0.
const char* cellTileFileName(int background);
// The program's own point paper for a background: a 20 x 20, 24-bit tile.
TCorvanBitmap makeCellTile(int background);
// Loads the background's tile from the program directory; false (tile unchanged) when missing
// or unreadable.
bool loadCellTile(const std::string& programDir, int background, TCorvanBitmap& tile);

// --- grid ---
// Builds the grid: width cell * velMaxWidth, height min(courseCount * cell, 1000), every cell the
// tile scaled to the cell size, laid from the bottom-right corner. Reuses grid's buffer when the
// size is unchanged. False when the size is impossible or memory runs out.
bool buildChartGrid(const TCorvanBitmap& tile, int cell, int velMaxWidth, int courseCount,
                    TCorvanBitmap& grid);
// Fills a band with the periodic grid, aligned to the picture's bottom and right edges.
void tileChartGrid(const TCorvanBitmap& grid, TCorvanBitmap& band, int bandTop, int pictureHeight);

// --- lapping pass ---
struct LappingBand {
    int cell = 20;         // cell size w
    int pictureHeight = 0; // logical height of the whole picture
    int bandTop = 0;       // logical row of the band's first row
    int rowLimit = -1;     // path rows drawn at most; -1: as many as the picture holds
    // Per-bar overrides of showLapping and repeatView (6 entries, bar-indexed), or nullptr.
    const uint8_t* show = nullptr;
    const uint8_t* repeat = nullptr;
};

// Draws the lapping of every shown bar over the band (bars in list order, black yarns last).
// Turn points and needle cells are taken as they stand: run UpdateTurnPoints and expandThreading
// first (prepareChartBars). Keeps its scratch picture between runs.
class LappingPass {
public:
    void draw(TCorvanBitmap& band, const VelLayer& layer, const LappingBand& where);

private:
    TCorvanBitmap canvas_;
    std::vector<int> runs_;     // non-black spans of the repeat tile, x0/x1 pairs per row
    std::vector<int> rowStart_; // index into runs_ per tile row, plus an end entry
};

// Recomputes every bar's turn points and needle cells, as the chart does before drawing.
void prepareChartBars(VelLayer& layer);

// The rectangle, in band coordinates (right and bottom exclusive), that the cursor outlines, or
// false when no cursor is drawn in the band (mode 2, or the hover cell outside the band).
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};
bool chartCursorBox(const VelLayer& layer, int cell, int gridWidth, int chartHeight, int bandTop,
                    int bandHeight, PixelBox& box);
// Outlines the box in the cursor colour, clipped to the picture.
void drawChartCursor(TCorvanBitmap& pic, const PixelBox& box);

// The chart window's renderer: grid, cached band with lapping, and the band shown with cursor.
class ChartRenderer {
public:
    // The tile of the current background; the grid is rebuilt on the next update.
    void setTile(const TCorvanBitmap& tile);
    const TCorvanBitmap& tile() const { return tile_; }
    // Rebuilds the grid when the cell size, chart width or course count changed (or the tile).
    // False when the grid cannot be allocated: the caller falls back to a smaller zoom.
    bool updateGrid(int cell, int velMaxWidth, int courseCount);
    const TCorvanBitmap& grid() const { return grid_; }
    int cell() const { return cell_; }
    int chartHeight() const { return chartHeight_; }

    // Renders the band (grid + lapping) into the cache and then the shown band with cursor.
    // The band height is clipped to the chart. Buffers are reused when the size is unchanged.
    bool render(const VelLayer& layer, int bandTop, int bandHeight);
    // Pointer move: restores the previous cursor's pixels from the cache and draws the new cursor.
    void repaintCursor(const VelLayer& layer);
    // The shown band (lapping + cursor) and the cached band (lapping only).
    const TCorvanBitmap& slice() const { return slice_; }
    const TCorvanBitmap& cache() const { return cache_; }
    int bandTop() const { return bandTop_; }
    // Whether the single-cell cursor (mode 1) was drawn in the last paint.
    bool cursorDrawn() const { return cursorDrawn_; }

private:
    void paintCursor(const VelLayer& layer);

    TCorvanBitmap tile_ = makeCellTile(0);
    TCorvanBitmap grid_;
    TCorvanBitmap cache_;
    TCorvanBitmap slice_;
    LappingPass pass_;
    bool gridStale_ = true;
    int cell_ = 0, velMaxWidth_ = 0, courseCount_ = 0, chartHeight_ = 0;
    int bandTop_ = 0;
    bool hasCursor_ = false;
    PixelBox cursorBox_;
    bool cursorDrawn_ = false;
};

// The whole chart as the command line saves it: every course, velMaxWidth needles, the zoom,
// overlap and repeat boxes of the chart settings (box k is bar k - 1), no cursor. The document is
// not changed (turn points are recomputed on a copy). False when the picture cannot be allocated.
bool renderWholeChart(const Document& doc, const TCorvanBitmap& tile, TCorvanBitmap& out);

} // namespace kentra
