/*
 * Checks the lapping chart renderer pixel by pixel on layers built by the helpers below. A
 * renderer takes a cell tile, builds its grid with updateGrid, then draws a band of chart rows
 * with render. cache() holds the drawn band and slice() the same band with the cursor outline,
 * which repaintCursor redraws without drawing the band again. Results are compared with stored
 * bitmaps, with whole charts drawn by LappingPass and with shifted copies of themselves.
 */
#include "core/lapping/chart_render.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/document/document.h"
#include "core/imaging/image_files.h"
#include "support/test_paths.h"

using namespace kentra;

namespace {

// 24-bit values compared directly with GetPixel results.
constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0x00FFFF, kBlue = 0xFF8000, kRed = 0x0000C0;

using Laps = std::vector<std::pair<int, int>>;

// No turns or threading are computed here, unlike barWith in the editing tests; the layer builders
// below call prepareChartBars once their bars are set.
void setLaps(Vel& bar, const Laps& laps) {
    bar.resizeCourses(int(laps.size()));
    for (size_t i = 0; i < laps.size(); ++i) bar.laps[i] = {laps[i].first, laps[i].second, 0};
}

// Appends a default yarn recoloured to color and returns its index, for use as the yarn of a
// WaleState.
int addYarn(VelLayer& layer, uint32_t color) {
    layer.yarns.push_back(createDefaultYarn());
    layer.yarns.back().color = int32_t(color);
    return int(layer.yarns.size()) - 1;
}

// Three bars: a tricot in repeat view (one in, one out), a single-guide atlas and a pillar in
// repeat view (one in, two out).
VelLayer threeBars(int courses) {
    VelLayer layer;
    // Cleared first so the three addBar calls give bars 0 to 2, whatever a new layer holds.
    layer.bars.clear();
    for (int i = 0; i < 3; ++i) layer.addBar();
    const int yellow = addYarn(layer, kYellow), blue = addYarn(layer, kBlue);
    Laps tricot, atlas, pillar;
    // Course c of the atlas uses entry c % 8 of this eight-course unit.
    const Laps atlasUnit = {{1, 0}, {2, 3}, {3, 4}, {4, 5}, {4, 3}, {3, 2}, {2, 1}, {1, 0}};
    for (int c = 0; c < courses; ++c) {
        tricot.push_back(c % 2 ? std::make_pair(1, 2) : std::make_pair(1, 0));
        atlas.push_back(atlasUnit[size_t(c % 8)]);
        pillar.push_back(c % 2 ? std::make_pair(1, 0) : std::make_pair(0, 1));
    }
    setLaps(layer.bars[0], tricot);
    setLaps(layer.bars[1], atlas);
    setLaps(layer.bars[2], pillar);
    // The threadings span 2, 1 and 3 needles; RepeatViewTilesAcrossTheBand expects a layer repeat
    // of 6, which each of them divides.
    layer.bars[0].threading = {WaleState{0, 1, 1, 0}, WaleState{0, 1, 0, 0}};
    layer.bars[0].repeatView = 1;
    layer.bars[1].threading = {WaleState{yellow, 1, 1, 0}};
    layer.bars[1].threadingStart = 2;
    layer.bars[2].threading = {WaleState{blue, 1, 1, 0}, WaleState{blue, 2, 0, 0}};
    layer.bars[2].repeatView = 1;
    prepareChartBars(layer);
    return layer;
}

// One bar passing every entry and exit style, with a course of equal points.
VelLayer styleBar() {
    VelLayer layer;
    layer.bars.clear();
    layer.addBar();
    layer.yarns[0].color = int32_t(kRed);
    // {0, 0} and {4, 4} are the courses with equal points.
    setLaps(layer.bars[0], {{1, 2}, {1, 0}, {0, 0}, {4, 4}, {2, 3}, {2, 1}, {3, 5}, {4, 2}});
    prepareChartBars(layer);
    return layer;
}

// A black yarn and a white yarn alternating in repeat view over a white single guide.
VelLayer blackYarnBars() {
    VelLayer layer;
    layer.bars.clear();
    layer.addBar();
    layer.addBar();
    const int black = addYarn(layer, 0);
    // The two bars lap in opposite phase, and bar 0 alternates the black yarn and yarn 0 needle by
    // needle.
    setLaps(layer.bars[0], {{1, 0}, {2, 3}, {1, 0}, {2, 3}, {1, 0}, {2, 3}});
    setLaps(layer.bars[1], {{2, 3}, {1, 0}, {2, 3}, {1, 0}, {2, 3}, {1, 0}});
    layer.bars[0].threading = {WaleState{black, 1, 1, 0}, WaleState{0, 1, 1, 0}};
    layer.bars[0].repeatView = 1;
    prepareChartBars(layer);
    return layer;
}

// Draws the whole chart as one band, rows 0 to courses × cell, and returns slice(), so any cursor
// the layer's state calls for is included.
TCorvanBitmap renderChart(const VelLayer& layer, int cell, int needles, int background) {
    ChartRenderer r;
    r.setTile(makeCellTile(background));
    const int courses = layer.courseCount();
    EXPECT_TRUE(r.updateGrid(cell, needles, courses));
    EXPECT_TRUE(r.render(layer, 0, courses * cell));
    return r.slice();
}

std::string referencePath(const std::string& name) {
    return std::string(kentra::test::testDataDir()) + "/lapping/" + name + ".bmp";
}

// Exact comparison with a stored reference. On a mismatch both pictures are saved as PNG in the
// working directory, beside the test log. KENTRA_UPDATE_REFERENCES=1 rewrites the reference.
void expectReference(const TCorvanBitmap& actual, const std::string& name) {
    if (const char* u = std::getenv("KENTRA_UPDATE_REFERENCES"); u && *u == '1') {
        ASSERT_TRUE(savePictureFile(actual, referencePath(name), kFormatBmp, 0));
        return;
    }
    TCorvanBitmap expected;
    ASSERT_TRUE(loadPictureFile(referencePath(name), expected)) << referencePath(name);
    // −1 stands for a size mismatch; otherwise this counts the rows whose 3 × width bytes differ.
    int differing = -1;
    if (expected.width() == actual.width() && expected.height() == actual.height()) {
        differing = 0;
        for (int y = 0; y < actual.height(); ++y)
            differing +=
                std::memcmp(actual.scanLine(y), expected.scanLine(y), size_t(actual.width()) * 3) != 0;
    }
    // Both pictures are saved only when something differs; savePictureFile's result is not
    // checked, since the EXPECT below reports the mismatch either way.
    if (differing != 0) {
        savePictureFile(actual, name + "_actual.png", kFormatPng, 0);
        savePictureFile(expected, name + "_expected.png", kFormatPng, 0);
    }
    EXPECT_EQ(differing, 0) << name << ": rows differ (-1: size differs); pictures saved beside the test log";
}

// Coordinates where pic differs from a background picture of the same size, used to isolate what
// one bar adds to the bare chart.
std::set<std::pair<int, int>> pixelsNot(const TCorvanBitmap& pic, const TCorvanBitmap& background) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            if (pic.GetPixel(x, y) != background.GetPixel(x, y)) s.insert({x, y});
    return s;
}

// Compares row ay of a with row by of b over a's width at 3 bytes per pixel.
bool rowsEqual(const TCorvanBitmap& a, int ay, const TCorvanBitmap& b, int by) {
    return std::memcmp(a.scanLine(ay), b.scanLine(by), size_t(a.width()) * 3) == 0;
}

} // namespace

TEST(ChartRender, ReferencePictures) {
    // Cell 20 and cell 5 give the x1 and x4 pictures; hoverCell (3, 2) puts a cursor in both.
    VelLayer three = threeBars(6);
    three.hoverCell = {3, 2};
    expectReference(renderChart(three, 20, 12, 0), "chart_three_bars_x1");
    expectReference(renderChart(three, 5, 12, 0), "chart_three_bars_x4");
    VelLayer styles = styleBar();
    // Mode 2 draws no cursor; mode 0 with anchor (1, 1) and end (3, 2) gives the black-yarn
    // picture a selection.
    styles.cursorMode = 2;
    expectReference(renderChart(styles, 20, 8, 2), "chart_styles_x1");
    VelLayer black = blackYarnBars();
    black.cursorMode = 0;
    black.selectionAnchor = {1, 1};
    black.selectionEnd = {3, 2};
    expectReference(renderChart(black, 10, 10, 1), "chart_black_yarn_x2");
}

TEST(ChartRender, CellTilesAndGrid) {
    // The tile generated for each of the three backgrounds must equal, byte for byte, the tile
    // file shipped in the data folder.
    for (int bg = 0; bg < 3; ++bg) {
        const TCorvanBitmap t = makeCellTile(bg);
        ASSERT_EQ(t.width(), kCellTileSize);
        ASSERT_EQ(t.height(), kCellTileSize);
        TCorvanBitmap shipped;
        ASSERT_TRUE(loadCellTile(kentra::test::dataDir(), bg, shipped)) << cellTileFileName(bg);
        EXPECT_EQ(std::memcmp(shipped.pixels(), t.pixels(), t.pixelBytes()), 0)
            << "data/" << cellTileFileName(bg) << " is not the generated tile";
    }
    // The dot and the cell lines survive every zoom, and cells are laid from the bottom-right.
    const TCorvanBitmap tile = makeCellTile(0);
    for (int cell : {5, 10, 20}) {
        TCorvanBitmap grid;
        ASSERT_TRUE(buildChartGrid(tile, cell, 7, 3, grid));
        EXPECT_EQ(grid.width(), 7 * cell);
        EXPECT_EQ(grid.height(), 3 * cell);
        // For cell 20 the centre is 19 − 21 / 2 = 9, for cell 10 it is 9 − 5 = 4, and for cell 5
        // it is 4 − 3 = 1; the checks look at the bottom-right cell, where the layout starts.
        const int centre = cell - 1 - (cell + 1) / 2; // where loops are centred in a cell
        EXPECT_NE(grid.GetPixel(grid.width() - cell + centre, grid.height() - cell + centre), 0u) << cell;
        EXPECT_NE(grid.GetPixel(grid.width() - 1, 0), 0u) << cell;
        EXPECT_NE(grid.GetPixel(0, grid.height() - 1), 0u) << cell;
        // The top-left pixel of the bottom-right cell stays 0 at every zoom.
        EXPECT_EQ(grid.GetPixel(grid.width() - cell, grid.height() - cell), 0u) << cell;
    }
    // 300 courses at zoom 4: the grid stops at 1000 rows.
    TCorvanBitmap grid;
    // 20 × 300 = 6000 rows are asked for, and the height stops at kChartGridMaxHeight; zero
    // courses is refused.
    ASSERT_TRUE(buildChartGrid(tile, 20, 10, 300, grid));
    EXPECT_EQ(grid.height(), kChartGridMaxHeight);
    EXPECT_FALSE(buildChartGrid(tile, 20, 10, 0, grid));
}

TEST(ChartRender, AnyBandMatchesTheWholePicture) {
    // For each cell size, LappingPass draws the whole 300-course chart once onto a fully tiled
    // grid. Renderer bands starting at five tops, down to the last 700 rows, must match it row for
    // row.
    const VelLayer layer = threeBars(300);
    for (int cell : {5, 20}) {
        const int height = 300 * cell;
        TCorvanBitmap grid, whole;
        ASSERT_TRUE(buildChartGrid(makeCellTile(0), cell, 24, 300, grid));
        ASSERT_TRUE(whole.Create(grid.width(), height, nullptr, 24));
        tileChartGrid(grid, whole, 0, height);
        LappingPass pass;
        pass.draw(whole, layer, {cell, height, 0, 300});

        ChartRenderer r;
        ASSERT_TRUE(r.updateGrid(cell, 24, 300));
        for (int top : {0, 7, 133, height / 2 + 3, height - 700}) {
            ASSERT_TRUE(r.render(layer, top, 700));
            const TCorvanBitmap& band = r.cache();
            // A band is min(700, height − top) rows; every top used is at most height − 700, so
            // all bands are 700 rows for both heights, 1500 and 6000.
            ASSERT_EQ(band.height(), std::min(700, height - top));
            for (int y = 0; y < band.height(); ++y)
                ASSERT_TRUE(rowsEqual(band, y, whole, top + y))
                    << "cell " << cell << " band " << top << " row " << y;
        }
    }
}

TEST(ChartRender, RepeatViewTilesAcrossTheBand) {
    VelLayer layer = threeBars(16);
    // Bar 1 is the one bar without repeat view, so hiding it leaves only repeat-view bars, and
    // mode 2 keeps the cursor out. Every pixel from x 120 on must equal the one 120 pixels to its
    // left.
    layer.bars[1].showLapping = 0;
    layer.cursorMode = 2;
    const int cell = 20;
    const TCorvanBitmap pic = renderChart(layer, cell, 30, 0);
    const int tile = layer.repeatWidth() * cell;
    ASSERT_EQ(tile, 6 * cell);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = tile; x < pic.width(); ++x)
            ASSERT_EQ(pic.GetPixel(x, y), pic.GetPixel(x - tile, y)) << x << "," << y;
}

TEST(ChartRender, BarsAreShiftedByTheirIndexBits) {
    const Laps laps = {{1, 0}, {2, 3}, {1, 0}, {3, 4}};
    // The bare paper is one hidden bar on the grid; it is what each single drawn bar is compared
    // against.
    const TCorvanBitmap paper = renderChart(
        [] {
            VelLayer l;
            l.bars.clear();
            l.addBar();
            setLaps(l.bars[0], {{1, 0}, {2, 3}, {1, 0}, {3, 4}});
            l.bars[0].showLapping = 0;
            l.cursorMode = 2;
            return l;
        }(),
        20, 8, 0);
    std::set<std::pair<int, int>> first;
    // Bar b is drawn alone, the last of b + 1 identical bars. Its pixels must be bar 0's moved
    // right by bit 0 of b and down by bit 1: bar 1 by (1, 0), bar 2 by (0, 1), bar 3 by (1, 1).
    for (int b = 0; b < 4; ++b) {
        VelLayer l;
        l.bars.clear();
        for (int i = 0; i <= b; ++i) {
            l.addBar();
            setLaps(l.bars.back(), laps);
            l.bars.back().showLapping = i == b;
        }
        prepareChartBars(l);
        l.cursorMode = 2;
        const auto px = pixelsNot(renderChart(l, 20, 8, 0), paper);
        ASSERT_FALSE(px.empty());
        if (b == 0) {
            first = px;
            continue;
        }
        std::set<std::pair<int, int>> moved;
        for (auto [x, y] : first) moved.insert({x + (b & 1), y + ((b & 2) ? 1 : 0)});
        EXPECT_EQ(px, moved) << "bar " << b;
    }
}

TEST(ChartRender, BlackYarnsAreDrawnOverEverything) {
    const Laps laps = {{1, 0}, {2, 3}, {1, 0}, {2, 3}};
    // Two bars with the same laps, bar 0 threaded with black yarn k; each can be shown or hidden.
    auto layerWith = [&](bool black, bool white) {
        VelLayer l;
        l.bars.clear();
        l.addBar();
        l.addBar();
        const int k = addYarn(l, 0);
        setLaps(l.bars[0], laps);
        setLaps(l.bars[1], laps);
        l.bars[0].threading = {WaleState{k, 1, 1, 0}};
        l.bars[0].showLapping = black;
        l.bars[1].showLapping = white;
        l.cursorMode = 2;
        prepareChartBars(l);
        return l;
    };
    // White paper, so that black shows.
    const TCorvanBitmap paper = renderChart(layerWith(false, false), 20, 8, 2);
    const auto blackPx = pixelsNot(renderChart(layerWith(true, false), 20, 8, 2), paper);
    const auto whitePx = pixelsNot(renderChart(layerWith(false, true), 20, 8, 2), paper);
    const TCorvanBitmap both = renderChart(layerWith(true, true), 20, 8, 2);
    ASSERT_FALSE(blackPx.empty());
    int overlap = 0;
    // Wherever the black bar draws, the combined picture is black, even where the white bar
    // crosses it; elsewhere the white bar's pixels stay white.
    for (auto [x, y] : blackPx) EXPECT_EQ(both.GetPixel(x, y), 0u);
    for (auto [x, y] : whitePx) {
        if (blackPx.count({x, y})) {
            ++overlap;
            continue;
        }
        EXPECT_EQ(both.GetPixel(x, y), kWhite);
    }
    // The two bars must share pixels, or the drawing order would go untested.
    EXPECT_GT(overlap, 0);
}

TEST(ChartRender, CursorRepaintReusesTheCache) {
    VelLayer layer = threeBars(16);
    ChartRenderer r;
    ASSERT_TRUE(r.updateGrid(20, 12, 16));
    // Counts the pixels where slice() differs from cache(); each must be the cursor colour, so the
    // outline is the only thing slice adds.
    auto outlinePixels = [&] {
        int changed = 0;
        for (int y = 0; y < r.slice().height(); ++y)
            for (int x = 0; x < r.slice().width(); ++x)
                if (r.slice().GetPixel(x, y) != r.cache().GetPixel(x, y)) {
                    ++changed;
                    EXPECT_EQ(r.slice().GetPixel(x, y), kChartCursorColor);
                }
        return changed;
    };
    // Band of courses 1..10 (rows 120..319 of a 320-pixel chart).
    layer.hoverCell = {2, 3};
    ASSERT_TRUE(r.render(layer, 120, 200));
    EXPECT_TRUE(r.cursorDrawn());
    // The outline of a 20-pixel cell: two full rows of 20 and two columns of 18 between them, 76
    // pixels.
    EXPECT_EQ(outlinePixels(), 2 * 20 + 2 * 18);
    const uint8_t* buffer = r.slice().pixels();

    layer.hoverCell = {5, 4};
    layer.halfCellSnap = 1;
    r.repaintCursor(layer);
    PixelBox box;
    // The grid is 12 × 20 = 240 wide and 16 × 20 = 320 high. Column 5 spans x 120 to 140, and the
    // half-cell snap moves it 10 right to 130..150; row 4 spans chart rows 220..240, which is
    // 100..120 in a band starting at 120.
    ASSERT_TRUE(chartCursorBox(layer, 20, 240, 320, 120, 200, box));
    EXPECT_EQ(box.left, 240 - 6 * 20 + 10);
    EXPECT_EQ(box.right, 240 - 5 * 20 + 10);
    EXPECT_EQ(box.top, 320 - 5 * 20 - 120);
    EXPECT_EQ(box.bottom, 320 - 4 * 20 - 120);
    // The old outline is gone: only the new one differs from the cache.
    EXPECT_EQ(outlinePixels(), 2 * 20 + 2 * 18);
    EXPECT_EQ(r.slice().GetPixel(box.left, box.top), kChartCursorColor);

    // A cursor outside the band is not drawn; same-size renders keep their buffers.
    layer.hoverCell = {5, 3};
    // Row 3 covers chart rows 240..260, outside the band 0..199, so no cursor is drawn; row 15
    // covers 0..20 and is drawn. The second render has the same size and keeps the pixel buffer.
    ASSERT_TRUE(r.render(layer, 0, 200));
    EXPECT_FALSE(r.cursorDrawn());
    layer.hoverCell = {5, 15};
    ASSERT_TRUE(r.render(layer, 0, 200));
    EXPECT_TRUE(r.cursorDrawn());
    EXPECT_EQ(r.slice().pixels(), buffer);

    // Switching to mode 2 and repainting removes the outline, leaving slice equal to cache.
    layer.cursorMode = 2;
    r.repaintCursor(layer);
    EXPECT_FALSE(r.cursorDrawn());
    EXPECT_EQ(std::memcmp(r.slice().pixels(), r.cache().pixels(), r.cache().pixelBytes()), 0);
}

TEST(ChartRender, WholeChartFollowsTheChartSettings) {
    Document doc;
    // Zoom 4 gives 20-pixel cells, so 12 needles by 6 courses make 240 × 120; zoom 1 below gives
    // 5-pixel cells and a width of 60.
    doc.mainData.courseCount = 6;
    doc.mainData.velMaxWidth = 12;
    *doc.velLayer = threeBars(6);
    doc.velLayer->bars[0].repeatView = 0;                       // the settings' boxes decide
    for (auto& bar : doc.velLayer->bars) bar.laps[0].turn = 77; // stale turns stay in the document
    doc.chartSettings.zoom = 4;
    // The repeat boxes read the same from either end, so bars 0 and 2 get repeat view whichever
    // way boxes map to bars, as in threeBars; that is why the output must equal threeBars drawn
    // directly.
    doc.chartSettings.overlap = {1, 1, 1, 0, 0, 0};
    doc.chartSettings.repeat = {1, 0, 1, 0, 0, 0};
    TCorvanBitmap out;
    ASSERT_TRUE(renderWholeChart(doc, makeCellTile(0), out));
    EXPECT_EQ(out.width(), 240);
    EXPECT_EQ(out.height(), 120);
    EXPECT_EQ(doc.velLayer->bars[0].laps[0].turn, 77);

    VelLayer three = threeBars(6);
    three.cursorMode = 2;
    const TCorvanBitmap chart = renderChart(three, 20, 12, 0);
    EXPECT_EQ(std::memcmp(out.pixels(), chart.pixels(), chart.pixelBytes()), 0);

    // With every overlap box off only the grid is left, so the output must equal a bare cell-5
    // grid.
    doc.chartSettings.overlap = {0, 0, 0, 0, 0, 0};
    doc.chartSettings.zoom = 1;
    ASSERT_TRUE(renderWholeChart(doc, makeCellTile(0), out));
    EXPECT_EQ(out.width(), 60);
    TCorvanBitmap grid;
    ASSERT_TRUE(buildChartGrid(makeCellTile(0), 5, 12, 6, grid));
    EXPECT_EQ(std::memcmp(out.pixels(), grid.pixels(), grid.pixelBytes()), 0);
}

TEST(ChartRender, DamagedValuesDrawQuicklyWithoutFault) {
    VelLayer layer;
    layer.bars.clear();
    layer.addBar();
    layer.addBar();
    // Extreme points, a threading start of INT32_MIN, a run of 2^19 needles and yarn index 99 must
    // still give a picture 40 × 20 = 800 wide within 20 seconds.
    setLaps(layer.bars[0], {{INT32_MAX, INT32_MIN}, {0, 1}, {INT32_MIN, 5}, {3, 3}});
    setLaps(layer.bars[1], {{-40, 200000}, {1, 0}, {7, -3}, {2, 2}});
    layer.bars[0].repeatView = 1;
    layer.bars[1].repeatView = 1;
    layer.bars[0].threadingStart = INT32_MIN;
    layer.bars[1].threading = {WaleState{0, 1 << 19, 1, 0}, WaleState{99, 1, 1, 0}};
    layer.repeatByOptimization = 1;
    prepareChartBars(layer);
    const auto t0 = std::chrono::steady_clock::now();
    const TCorvanBitmap pic = renderChart(layer, 20, 40, 0);
    EXPECT_EQ(pic.width(), 800);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}
