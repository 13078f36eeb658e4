/*
 * Exercises the sheet builders, which turn a prepared Document into a Printout of pages holding
 * positioned text, picture, fill and line boxes. It covers the simple, landscape, design,
 * design-image, yarn, course-data, mm/rack, cost and simulation sheets. It also covers
 * buildPrintout, which picks a builder from a PrintChoice and reports a status. Documents come
 * from design(); after editing threading, test-piece or run-in fields a test calls
 * prepareDocumentForPrint again. Picture sources are stubbed by sources() with known sizes, so
 * tile rectangles can be checked, and expectTidy checks page bounds and text overlap.
 */
#include "core/document/document.h"
#include "core/lapping/chart_render.h"
#include "core/printing/sheet_builders.h"
#include "core/production/composition.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kentra;

namespace {

const PrintTables& english() {
    // The tables are loaded once, on first use, and every test shares them through this static.
    static PrintTables t = [] {
        PrintTables t;
        t.load(test::dataDir(), "English");
        return t;
    }();
    return t;
}

// Two bars, 16 courses 1-0 / 1-2 on bar 0, one yarn threaded on both, figures of the test piece.
Document design(int bars = 2, int courses = 16) {
    Document d;
    MachineDefaults m;
    m.bar = bars;
    m.course = courses;
    d.startUp(m);
    // With this file name set, the sheets below print the fabric name SAMPLE.
    d.mainData.fileName = "/tmp/sample.trc";
    for (int c = 0; c < courses; ++c)
        d.velLayer->bars[0].laps[size_t(c)] = c % 2 ? CourseLap{1, 2, 1} : CourseLap{1, 0, 1};
    for (Vel& b : d.velLayer->bars)
        for (auto& s : b.courseStates) s.runIn = 1700;
    d.metaData.rpm = 1770;
    d.mainData.cpc = 20.28;
    // Fills the derived data the builders read, such as the yarn uses; tests that edit the
    // document afterwards call it again.
    prepareDocumentForPrint(d);
    return d;
}

// Sources with fixed pictures of the given sizes.
PrintSources sources(int chartW, int chartH, const TCorvanBitmap* sim = nullptr) {
    PrintSources s;
    // The stub ignores the bar argument and makes a blank picture as tall as the rows asked for,
    // capped at chartH. A sheet's source rectangle therefore shows how many rows it requested.
    s.chart = [chartW, chartH](int, int rows, TCorvanBitmap& out) {
        return out.Create(chartW, std::min(chartH, rows), nullptr, 24);
    };
    // Only a pointer is stored, so the bitmap must stay alive while a builder uses these sources.
    s.simulation = sim;
    s.today = "2026.12.14";
    return s;
}

// Every box lies on its page, and no two texts of a page overlap.
void expectTidy(const Printout& p) {
    ASSERT_FALSE(p.pages.empty());
    for (size_t pg = 0; pg < p.pages.size(); ++pg) {
        const auto& boxes = p.pages[pg].boxes;
        for (const PageBox& b : boxes) {
            // Width and height may be negative, so each box is checked by the lesser and the
            // greater of its two edges.
            EXPECT_GE(std::min(b.x, b.x + b.w), 0) << p.title << " page " << pg << ": " << b.text;
            EXPECT_GE(std::min(b.y, b.y + b.h), 0) << p.title << " page " << pg << ": " << b.text;
            EXPECT_LE(std::max(b.x, b.x + b.w), p.width) << p.title << " page " << pg << ": " << b.text;
            EXPECT_LE(std::max(b.y, b.y + b.h), p.height) << p.title << " page " << pg << ": " << b.text;
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const PageBox &a = boxes[i], &b = boxes[j];
                // Only pairs of non-empty text boxes are compared, so pictures, fills and lines
                // may lie under text.
                if (a.kind != BoxKind::Text || b.kind != BoxKind::Text || a.text.empty() || b.text.empty())
                    continue;
                // Edges closer than 0.01 count as apart, so boxes that merely touch still pass.
                const bool apart = a.x + a.w <= b.x + 0.01 || b.x + b.w <= a.x + 0.01 ||
                                   a.y + a.h <= b.y + 0.01 || b.y + b.h <= a.y + 0.01;
                EXPECT_TRUE(apart) << p.title << " page " << pg << ": '" << a.text << "' and '" << b.text
                                   << "'";
            }
    }
}

bool has(const Printout& p, const std::string& text) {
    return p.allText().find(text) != std::string::npos;
}

int pageOf(const Printout& p, const std::string& text) {
    // Returns the index of the first page with a text box containing the text, or −1 when no page
    // has one.
    for (size_t pg = 0; pg < p.pages.size(); ++pg)
        for (const PageBox& b : p.pages[pg].boxes)
            if (b.kind == BoxKind::Text && b.text.find(text) != std::string::npos) return int(pg);
    return -1;
}

} // namespace

TEST(SimpleSheet, FiguresAndRows) {
    Document d = design();
    // Bar 1 gets a two-entry threading; with start 3 it prints as 2A 1X START=3, while bar 0 keeps
    // FULL START=0.
    d.velLayer->bars[1].threading = {{0, 2, 1, 0}, {0, 1, 0, 0}};
    d.velLayer->bars[1].threadingStart = 3;
    prepareDocumentForPrint(d);
    const Printout p = buildSimpleSheet(d, ChainSteps::Two, english(), sources(3000, 320));
    expectTidy(p);
    EXPECT_EQ(p.pages.size(), 1u);
    EXPECT_TRUE(has(p, "FABRIC NAME : SAMPLE"));
    EXPECT_TRUE(has(p, "10  12   =   16 COS"));
    EXPECT_TRUE(has(p, "FULL  START=0"));
    EXPECT_TRUE(has(p, "2A 1X   START=3"));
    EXPECT_TRUE(has(p, "= 2336.58"));
    // 1770 × 24 × 60 × 0.85 = 2,166,480. Dividing by 20.28 and by 91.44 gives 1168.29, and times 2
    // widths that is 2336.58.
    EXPECT_TRUE(has(p, "QUOTA/DAY : 1770 X 24h X 60 X 0.85 / 20.28 / 91.44 X 2 = 2336.58"));
    // Chart and simulation boxes: the chart's bottom right 356 x 234.
    int pictures = 0;
    for (const PageBox& b : p.pages[0].boxes)
        if (b.kind == BoxKind::Picture) {
            ++pictures;
            // The chart is 3000 wide, so a 356-wide box taken from its right edge begins at column
            // 2644.
            EXPECT_EQ(b.srcX, 3000 - 356);
            EXPECT_EQ(b.srcY, 0); // the chart source hands over its bottom 234 rows
            EXPECT_EQ(b.srcH, 234);
        }
    EXPECT_EQ(pictures, 1); // no simulation picture: a blank frame

    // A fabric picture smaller than its box is repeated over the whole box, its bottom right
    // at the box's bottom right.
    TCorvanBitmap sim;
    ASSERT_TRUE(sim.Create(100, 70, nullptr, 24));
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x) sim.SetPixel(x, y, uint32_t(x) | uint32_t(y) << 8 | 0x800000u);
    const Printout withSim = buildSimpleSheet(d, ChainSteps::Two, english(), sources(3000, 320, &sim));
    const PageBox* simBox = nullptr;
    for (const PageBox& b : withSim.pages[0].boxes)
        if (b.kind == BoxKind::Picture && b.x >= 397) simBox = &b;
    ASSERT_TRUE(simBox);
    EXPECT_EQ(simBox->x, 397);
    EXPECT_EQ(simBox->w, 356);
    EXPECT_EQ(simBox->h, 234);
    const TCorvanBitmap& filled = *withSim.pictures[size_t(simBox->picture)];
    ASSERT_EQ(filled.width(), 356);
    ASSERT_EQ(filled.height(), 234);
    // 356 mod 100 is 56, so columns are shifted by 44: x 355 reads sim column (355 + 44) mod 100 =
    // 99, the last one. Likewise 234 mod 70 is 24, so rows are shifted by 46, and y 233 reads row
    // 69.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {355, 233}, {255, 163}, {56, 23}, {5, 200}})
        EXPECT_EQ(filled.GetPixel(x, y), sim.GetPixel((x + 100 - 356 % 100) % 100, (y + 70 - 234 % 70) % 70))
            << x << "," << y;

    // Three-step chains write all three lap numbers, so laps 1-0-1 and 1-2-1 print as 101 and 121.
    const Printout three = buildSimpleSheet(d, ChainSteps::Three, english(), sources(100, 100));
    EXPECT_TRUE(has(three, "101  121   =   16 COS"));
}

TEST(SimpleSheet, GbLabelsAndNoUses) {
    Document d = design(3);
    // Guide-bar naming numbers bars from the other end, so with three bars index 0 is GB3 and
    // index 2 is GB1.
    d.layerMode = BarNaming::GuideBar;
    prepareDocumentForPrint(d);
    ASSERT_EQ(d.velLayer->yarnUses.front().barIndex, 0);
    const Printout p = buildSimpleSheet(d, ChainSteps::Two, english(), sources(10, 10));
    // The first use row starts with the label of bar index 0.
    EXPECT_LT(pageOf(p, "GB3"), 1);
    const std::string all = p.allText();
    // Yarn-use rows follow bar index order, so the GB3 row comes before the GB1 row in the text.
    EXPECT_LT(all.find("GB3\nA\n"), all.find("GB1\nA\n"));
    const Printout y = buildYarnSheet(d, english());
    EXPECT_NE(y.allText().find("GB3\nA\n"), std::string::npos);

    // With no yarn uses, the sheet still prints a zero weight per yard and stays tidy.
    d.velLayer->yarnUses.clear();
    const Printout empty = buildSimpleSheet(d, ChainSteps::Two, english(), sources(10, 10));
    EXPECT_TRUE(has(empty, "0.0 g/y"));
    expectTidy(empty);
}

TEST(SimpleSheet, LongDesignsFlowOntoFurtherPages) {
    // Six bars of 2000 courses written course by course and long remarks.
    Document d = design(6, 2000);
    for (Vel& b : d.velLayer->bars)
        for (size_t c = 0; c < b.laps.size(); ++c) b.laps[c] = {int(c % 5), int(c % 3), 0};
    d.metaData.remarks = {CodePageText::fromBytes(std::string(3000, 'r'))};
    const Printout p = buildSimpleSheet(d, ChainSteps::Three, english(), sources(3000, 6000));
    EXPECT_GT(p.pages.size(), 1u);
    expectTidy(p);
    // On every page, each text box must end above the flow's bottom margin, which is stricter than
    // the page bounds expectTidy checks.
    for (const ReportPage& pg : p.pages)
        for (const PageBox& b : pg.boxes)
            if (b.kind == BoxKind::Text) EXPECT_LE(b.y + b.h, p.height - kFlowBottomMargin) << b.text;
}

TEST(LandscapeSheet, TestPieceAndBarRows) {
    Document d = design(2, 8);
    // Bar 1 climbs by one every course, so its chain never repeats and the landscape sheet cuts it
    // after six courses with an ellipsis.
    for (int c = 0; c < 8; ++c) d.velLayer->bars[1].laps[size_t(c)] = {c, c + 1, 0};
    d.velLayer->bars[1].threading = {{0, 2, 1, 0}, {0, 1, 0, 0}};
    d.simulationData.fabricWidth = 105;
    d.simulationData.fabricCpc = 26;
    d.metaData.testWeight = 2.945;
    prepareDocumentForPrint(d);
    const Printout p = buildLandscapeSheet(d, ChainSteps::Two, english());
    ASSERT_EQ(p.pages.size(), 1u);
    EXPECT_TRUE(p.landscape);
    expectTidy(p);
    // These strings cover the test-piece figures and the bar rows; bar 1's threading shows with
    // the description letters o and x.
    for (const char* t : {"718.2g", "560.2g", "-22.0%", "56.019kg", "100cm*cm", "105\"", "2o 1x ", "FULL",
                          "01  12  23  34  45  56  ...", "100.000%", "2337Y"})
        EXPECT_TRUE(has(p, t)) << t;
    // Rows of bars 3..6 stay blank: no "L3" anywhere.
    EXPECT_FALSE(has(p, "L3"));
}

TEST(LandscapeSheet, KnittingDataWeighsWhatItsBarsWeighWithoutATestPiece) {
    Document d = design(2, 8);
    d.metaData.cutYards = 120;
    prepareDocumentForPrint(d);
    // Without a test piece the weight is zero, so the sheet must take its weight from the bars'
    // yarn uses.
    ASSERT_EQ(d.metaData.testWeight, 0);
    ASSERT_EQ(d.velLayer->yarnUses.size(), 2u);
    d.velLayer->yarnUses[0].weightPerYard = 41.2625;
    d.velLayer->yarnUses[1].weightPerYard = 42.2625;
    const Printout p = buildLandscapeSheet(d, ChainSteps::Two, english());
    // The weight, the bars' total under the weight column and the piece's weight agree.
    const std::string all = p.allText();
    // 41.2625 + 42.2625 = 83.525 g per yard, printed with one decimal as 83.5g. Over 120 cut yards
    // that is 10,023 g, printed as 10.023kg.
    EXPECT_NE(all.find("\n83.5g\n120\n10.023kg\n"), std::string::npos) << all;
    EXPECT_NE(all.find("\n83.525g\n100.000%"), std::string::npos) << all;
    // No zero piece weight may appear once the yarn uses supply the weight.
    EXPECT_EQ(all.find("0.000kg"), std::string::npos);
}

TEST(DesignSheet, TilesFromTheChartsTopRight) {
    Document d = design();
    const Printout p = buildDesignSheet(d, ChainSteps::Two, english(), sources(1000, 400));
    expectTidy(p);
    std::vector<const PageBox*> tiles;
    for (const ReportPage& pg : p.pages)
        for (const PageBox& b : pg.boxes)
            if (b.kind == BoxKind::Picture) tiles.push_back(&b);
    // A 1000 × 400 chart is cut into two columns of 360-wide tiles and two rows 200 high.
    ASSERT_EQ(tiles.size(), 4u);
    // Row 1 (the upper one) copies from the picture's top; column 0 stands at the right.
    EXPECT_EQ(tiles[0]->srcY, 0);
    // Column 0 copies the rightmost 360 columns, from 640 on, and is placed one tile width right
    // of the 38 margin.
    EXPECT_EQ(tiles[0]->srcX, 1000 - 360);
    EXPECT_EQ(tiles[0]->x, 360 + 38);
    EXPECT_EQ(tiles[1]->x, 38);
    EXPECT_EQ(tiles[2]->srcY, 200);
    EXPECT_EQ(tiles[2]->y, tiles[0]->y + 200);
    EXPECT_TRUE(has(p, "CODE "));
}

TEST(DesignImage, TilingAndAllBars) {
    Document d = design(3);
    const PrintSources s = sources(1000, 300);
    const Printout one = buildDesignImagePage(d, 2, english(), s);
    expectTidy(one);
    EXPECT_TRUE(has(one, "LAYER : 2"));
    // The page's heading comes first, above the fabric name.
    EXPECT_EQ(one.allText().rfind("Design Image\n", 0), 0u);
    EXPECT_LT(one.allText().find("Design Image"), one.allText().find("FABRIC NAME : SAMPLE"));
    std::vector<PageBox> tiles;
    for (const PageBox& b : one.pages[0].boxes)
        if (b.kind == BoxKind::Picture) tiles.push_back(b);
    ASSERT_EQ(tiles.size(), 4u); // 2 across, 2 down
    // Bottom-right tile first; the upper row is shortened to the picture and moved down.
    EXPECT_EQ(tiles[0].srcX, 640);
    EXPECT_EQ(tiles[0].srcY, 110);
    EXPECT_EQ(tiles[0].x, 398);
    EXPECT_EQ(tiles[0].y, 320);
    EXPECT_EQ(tiles[2].srcY, 0);
    EXPECT_EQ(tiles[2].srcH, 110);
    EXPECT_EQ(tiles[2].y, 210);

    PrintChoice c;
    c.style = PrintStyle::Standard;
    c.data = PrintData::DesignImage;
    c.imageOption = kImageOptionAllBars;
    PrintBuild all = buildPrintout(d, c, english(), s);
    ASSERT_EQ(all.printout.pages.size(), 3u);
    // With all bars chosen, each bar gets its own page, in bar order.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(pageOf(all.printout, "LAYER : " + std::to_string(k)), k - 1);
    for (const ReportPage& pg : all.printout.pages)
        for (const PageBox& b : pg.boxes)
            if (b.kind == BoxKind::Picture) EXPECT_LT(b.picture, int(all.printout.pictures.size()));
    c.preview = true;
    // A preview builds only the first page.
    EXPECT_EQ(buildPrintout(d, c, english(), s).printout.pages.size(), 1u);

    c.preview = false;
    c.imageOption = 3 + 3; // bar number 4 of a 3-bar design
    EXPECT_EQ(buildPrintout(d, c, english(), s).status, PrintStatus::MissingBar);
    d.layerMode = BarNaming::GuideBar;
    // Option 3 stands for bar number 1, just as 6 stands for 4; under guide-bar naming its page
    // reads GB : 1.
    c.imageOption = 3;
    EXPECT_TRUE(has(buildPrintout(d, c, english(), s).printout, "GB : 1"));
}

TEST(DesignImage, ChartFromTheDocumentShowsOnlyTheChosenBar) {
    Document d = design(2, 8);
    // Index 1 gets constant 4-3 laps, unlike index 0's alternating ones, so the single-bar
    // pictures cannot match.
    d.velLayer->bars[1].laps.assign(8, CourseLap{4, 3, 0});
    // Builds chart sources from the document itself: argument 0 draws all bars, 1 or 2 draw a
    // single bar.
    const PrintSources s = documentPrintSources(d, makeCellTile(2));
    TCorvanBitmap all, bar1, bar2;
    ASSERT_TRUE(s.chart(0, 950, all));
    ASSERT_TRUE(s.chart(1, 950, bar1));
    ASSERT_TRUE(s.chart(2, 950, bar2));
    // Eight courses at 20 pixels per cell for tile 2, with 150 cells across.
    EXPECT_EQ(all.height(), 8 * 20);
    EXPECT_EQ(all.width(), 150 * 20);
    auto differs = [](const TCorvanBitmap& a, const TCorvanBitmap& b) {
        for (int y = 0; y < a.height(); ++y)
            if (std::memcmp(a.scanLine(y), b.scanLine(y), size_t(a.width()) * 3)) return true;
        return false;
    };
    EXPECT_TRUE(differs(all, bar1));
    EXPECT_TRUE(differs(bar1, bar2));
    EXPECT_FALSE(s.chart(3, 950, bar2)); // no such bar
}

TEST(YarnSheet, YarnTableAndElRuns) {
    Document d = design();
    // A contraction of −1.5 prints as 10000%, the value yarnSheetContraction gives for −1.5.
    d.velLayer->yarns[0].contraction = -1.5;
    d.velLayer->yarns[0].costPerKg = 3000;
    d.chartSettings.elMode = 1;
    // Courses 9 to 16 of bar 0 run in at 1800, which splits that bar's run-in into two lines.
    for (int c = 8; c < 16; ++c) d.velLayer->bars[0].courseStates[size_t(c)].runIn = 1800;
    prepareDocumentForPrint(d);
    const Printout p = buildYarnSheet(d, english());
    expectTidy(p);
    EXPECT_TRUE(has(p, "10000%"));
    EXPECT_TRUE(has(p, "    1 ~     8 :  1700\n    9 ~    16 :  1800\n================"));
    EXPECT_TRUE(has(p, "COST/Y"));
    bool swatch = false;
    // The swatch is found as a fill box exactly 20 × 11.
    for (const PageBox& b : p.pages[0].boxes) swatch |= b.kind == BoxKind::Fill && b.w == 20 && b.h == 11;
    EXPECT_TRUE(swatch);
}

TEST(CanvasPrintouts, CourseDataPagesAndElNotice) {
    Document d = design(2, 4);
    PrintChoice c;
    c.style = PrintStyle::Standard;
    c.data = PrintData::Course;
    // Course data prints the EL texts, so without EL mode the build is refused with a status.
    EXPECT_EQ(buildPrintout(d, c, english(), sources(1, 1)).status, PrintStatus::NeedsElMode);
    d.chartSettings.elMode = 1;
    std::string text;
    for (int i = 1; i <= 81; ++i)
        text += (i > 1 ? "\r\n" : "") + std::string("(10 12) * ") + std::to_string(i);
    d.chartSettings.el[0].text = text;
    const PrintBuild b = buildPrintout(d, c, english(), sources(1, 1));
    ASSERT_EQ(b.status, PrintStatus::Ok);
    const Printout& p = b.printout;
    ASSERT_EQ(p.pages.size(), 2u);
    // "Layer 1:" and 79 EL lines fill page 1; the 81st line opens page 2 at the top.
    EXPECT_EQ(pageOf(p, "* 79"), 0);
    EXPECT_EQ(pageOf(p, "* 80"), 1);
    EXPECT_EQ(pageOf(p, "Layer 2:"), 1);
    for (const PageBox& box : p.pages[1].boxes)
        if (box.text.find("* 80") != std::string::npos) EXPECT_EQ(box.y, kCanvasTop);
    expectTidy(p);
}

TEST(CanvasPrintouts, MmRackColumnsAndPages) {
    Document d = design(2);
    // Courses 9 to 16 of bar 0 run in at 1800, which gives two runs under Layer 1 and one under
    // Layer 2.
    for (int c = 8; c < 16; ++c) d.velLayer->bars[0].courseStates[size_t(c)].runIn = 1800;
    Printout p = buildMmRackData(d, english());
    // The title and the fabric name head the page.
    EXPECT_EQ(p.allText(),
              "mm/RACK Data\nFABRIC NAME : SAMPLE\n< Layer 1 >\n    1 ~     8 :  1700\n    9 ~    16 :  "
              "1800\n< Layer 2 >\n    1 ~    16 :  1700\n");
    expectTidy(p);
    d.layerMode = BarNaming::GuideBar;
    // Under guide-bar naming with two bars, bar index 0 is headed GB 2.
    EXPECT_NE(buildMmRackData(d, english()).allText().find("SAMPLE\n< GB 2 >"), std::string::npos);
    // 6 bars of 100 alternating runs: 6 x 103 lines fill 5 columns of 82 and go on to page 2.
    Document big = design(6, 100);
    for (Vel& b : big.velLayer->bars)
        for (int c = 0; c < 100; ++c) b.courseStates[size_t(c)].runIn = 1700 + c % 2;
    p = buildMmRackData(big, english());
    ASSERT_EQ(p.pages.size(), 2u);
    EXPECT_EQ(pageOf(p, "mm/RACK Data"), 0);
    // The title repeats at the top of the second page.
    EXPECT_NE(p.pages[1].boxes.front().text.find("mm/RACK Data"), std::string::npos);
    int dashes = 0;
    for (const PageBox& b : p.pages[0].boxes) dashes += b.kind == BoxKind::Line && b.dashDot;
    // Four dash-dot lines separate the five columns on page 1.
    EXPECT_EQ(dashes, 4);
    expectTidy(p);
}

TEST(CostPrintout, TextsOfTheSheet) {
    Document d = design();
    d.velLayer->yarns[0].costPerKg = 3000;
    // Every yarn use is given 100 total ends before the document is prepared again.
    for (YarnUse& u : d.velLayer->yarnUses) u.totalEnds = 100;
    prepareDocumentForPrint(d);
    const Printout p = buildCostSheetPrintout(d, english(), "2026.12.14");
    expectTidy(p);
    for (const char* t :
         {"Date : 2026.12.14", "MARGIN     5%", "100%", "Exchange Rate U$ : 1200", "\nLocal\nU$\n"})
        EXPECT_TRUE(has(p, t)) << t;
    // With capa at zero, a dash appears in place of a figure.
    d.cost.capa = 0;
    EXPECT_TRUE(has(buildCostSheetPrintout(d, english(), "x"), "-"));
}

TEST(SimulationSheet, TextsAndTiles) {
    Document d = design();
    // backView 1 makes the face read BACK.
    d.simulationData.backView = 1;
    TCorvanBitmap sim;
    ASSERT_TRUE(sim.Create(800, 900, nullptr, 24));
    const Printout p = buildSimulationSheet(d, english(), sources(1, 1, &sim));
    expectTidy(p);
    for (const char* t : {"FACE : BACK", "ZOOM : X4.0", "RAW", "SIMULATED", "105 inch"})
        EXPECT_TRUE(has(p, t)) << t;
    int tiles = 0;
    for (const PageBox& b : p.pages[0].boxes) tiles += b.kind == BoxKind::Picture;
    // An 800 × 900 simulation picture is laid out as six tiles on the page.
    EXPECT_EQ(tiles, 6);
}
