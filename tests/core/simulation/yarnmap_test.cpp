/*
 * Exercises Yarnmap, which turns a Tricot grid into yarn segments sorted into five lists
 * (first-bar floats, legs, bodies, heads, last-bar floats) and paints them, wrapped and tiled,
 * into a bitmap repeat. Most tests either build a small grid and call buildSegments, or push
 * segments straight into the lists. They draw into bitmaps pre-filled with a known colour and read
 * single channels back, checking widths, front-view mirroring, wrap-around at the repeat edges,
 * drawing order, seeded jitter, the spandex relief effects and run-in shading. The last tests
 * check that banded drawing on one to three BandPool threads gives the same pixels as drawing each
 * segment in order, and that a yarn picture keeps its stored thickness.
 */
#include "core/simulation/yarnmap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/yarn/yarn.h"

using namespace kentra;

namespace {

// Used both as the Yarnmap ground colour and as the bitmap fill, so any pixel that differs from it
// was painted by a yarn.
constexpr uint32_t kGrey = 0x808080;

// The EXPECT only records a failed Create; the bitmap is returned and filled either way.
TCorvanBitmap filled(int w, int h, uint32_t color) {
    TCorvanBitmap p;
    EXPECT_TRUE(p.Create(w, h, nullptr, 24));
    p.FillRect(color, 0, 0, w, h);
    return p;
}

// A grid whose nodes all sit active on their grid points.
Tricot flatGrid(int wales, int courses, double wp, double cp) {
    Tricot t(wales, courses, wp, cp);
    // Each node sits at an exact pitch multiple; for example, wale 2 of course 1 with pitches 10
    // and 8 lands at (20, 8).
    for (int c = 0; c < courses; ++c)
        for (int w = 0; w < wales; ++w) {
            Octopus& n = t.nodeAt(w, c);
            n.x = w * wp;
            n.y = c * cp;
            n.active = 1;
            n.continues = 1;
        }
    return t;
}

// Pixels are red-low (0x00BBGGRR), so red is the low byte and blue is bits 16-23; 0xC80000 has
// blue 200 and red 0.
int red(uint32_t c) {
    return int(c & 0xFF);
}
int blue(uint32_t c) {
    return int((c >> 16) & 0xFF);
}

} // namespace

TEST(Yarnmap, YarnWidthAndLoopSizes) {
    SimRandom r;
    Yarn y = createDefaultYarn(); // 40 denier, 20 filaments
    // Zoom 4 gives about four times the width at zoom 1 (3.482 against 0.870). Zoom 4.9 matches 4
    // and zoom 1.5 matches 1, so only the whole part of the zoom counts. One filament and zero
    // filaments give the same width, and a zero count gives zero width.
    struct Case {
        double zoom, count;
        int filaments;
        double width;
    } cases[] = {{1, 40, 20, 0.870}, {4, 40, 20, 3.482}, {4.9, 40, 20, 3.482}, {1.5, 40, 20, 0.870},
                 {1, 40, 1, 0.372},  {1, 40, 0, 0.372},  {1, 0, 20, 0}};
    for (const Case& c : cases) {
        Yarnmap m(10, 10, 0, 0, false, false, c.zoom, r);
        y.count = c.count;
        y.filaments = c.filaments;
        EXPECT_NEAR(m.yarnWidth(y), c.width, 0.001) << c.zoom << " " << c.filaments;
    }
    // The factor is 0.8 at index 0 and 1.8 at index 5, and falls to 0 at index 6, past the last
    // size.
    EXPECT_DOUBLE_EQ(Yarnmap::loopSizeFactor(0), 0.8);
    EXPECT_DOUBLE_EQ(Yarnmap::loopSizeFactor(5), 1.8);
    EXPECT_DOUBLE_EQ(Yarnmap::loopSizeFactor(6), 0.0);
}

TEST(Yarnmap, SegmentIsMirroredInFrontViewAndFlippedAlways) {
    SimRandom r;
    Yarn y = createDefaultYarn();
    y.color = 0xFFFFFF;
    for (bool back : {false, true}) {
        SCOPED_TRACE(back);
        // The fifth argument is false here; the next test sets it true and loses the highlight.
        Yarnmap m(40, 20, int(kGrey), 0, false, back, 4, r); // yarn 3.48 pixels wide
        TCorvanBitmap pic = filled(40, 20, kGrey);
        m.drawSegment(pic, YarnSegment{0, 5, 5, 15, 5, &y});
        // Rows are flipped, so y = 5 lands on 20 - 1 - 5 = 14. Front view also mirrors x, so 5..15
        // becomes 39 - 15 = 24 to 39 - 5 = 34; back view keeps 5..15.
        const int x0 = back ? 5 : 24, x1 = back ? 15 : 34;
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= x0 && x <= x1;
            // Rows 14 and 13 lie within the half-width 1.74 of the axis, so both must be painted.
            EXPECT_EQ(pic.GetPixel(x, 14) != kGrey, inside) << x;
            EXPECT_EQ(pic.GetPixel(x, 13) != kGrey, inside) << x;
            EXPECT_EQ(pic.GetPixel(x, 12), kGrey) << x; // 2 pixels off the axis: outside 1.74
        }
        // Centre of a white yarn over grey: a = 0.7, plus the highlight 96 x 0.3.
        EXPECT_EQ(red(pic.GetPixel(x0 + 3, 14)), int(128 * 0.3 + 0.7 * 255 + 28.8));
    }
}

TEST(Yarnmap, ColourOnColourHasNoHighlightAndEmptySegmentsDrawNothing) {
    SimRandom r;
    Yarn y = createDefaultYarn();
    y.color = 0xFFFFFF;
    Yarnmap m(40, 20, int(kGrey), 0, true, true, 4, r);
    TCorvanBitmap pic = filled(40, 20, kGrey);
    m.drawSegment(pic, YarnSegment{0, 5, 5, 5, 5, &y});
    for (int yy = 0; yy < 20; ++yy)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(pic.GetPixel(x, yy), kGrey);
    m.drawSegment(pic, YarnSegment{0, 5, 5, 15, 5, &y});
    EXPECT_EQ(red(pic.GetPixel(8, 14)), int(128 * 0.3 + 0.7 * 255));
}

// Back view, so there is no mirroring. Columns 0..3 come straight from x = 0..3, while -3..-1
// wraps to 37..39 of the 40-wide repeat; column 20, far from both, stays grey.
TEST(Yarnmap, SegmentsLeavingTheRepeatComeInFromTheOtherSide) {
    SimRandom r;
    Yarn y = createDefaultYarn();
    y.color = 0xFFFFFF;
    Yarnmap m(40, 20, int(kGrey), 0, false, true, 4, r);
    TCorvanBitmap pic = filled(40, 20, kGrey);
    m.drawSegment(pic, YarnSegment{0, -3, 5, 3, 5, &y}); // back view: columns -3..3
    EXPECT_NE(pic.GetPixel(0, 14), kGrey);
    EXPECT_NE(pic.GetPixel(3, 14), kGrey);
    EXPECT_NE(pic.GetPixel(37, 14), kGrey);
    EXPECT_NE(pic.GetPixel(39, 14), kGrey);
    EXPECT_EQ(pic.GetPixel(20, 14), kGrey);
    // Far outside the repeat in y as well.
    TCorvanBitmap pic2 = filled(40, 20, kGrey);
    // y = 45 wraps modulo 20 to 5 and so lands on row 20 - 1 - 5 = 14, the same row as an in-range
    // segment at y = 5.
    m.drawSegment(pic2, YarnSegment{0, 5, 45, 15, 45, &y});
    EXPECT_NE(pic2.GetPixel(10, 20 - 1 - 5), kGrey);
}

TEST(Yarnmap, YarnPictureDrawsItsColoursAndSkipsNearWhite) {
    SimRandom r;
    Yarn y = createDefaultYarn();
    y.hasImage = 1;
    y.resolution = 160;
    y.countUnit = countUnitCode(1);
    y.count = 40;
    // Bytes are blue-green-red triples, laid out as 100 rows of 4 pixels. Rows 0-49 are near
    // white; rows 50-99 are blue 200, which reads back as 0xC80000 in the bitmap's red-low layout.
    std::vector<uint8_t> img(4 * 300);
    for (int row = 0; row < 100; ++row)
        for (int col = 0; col < 4; ++col) {
            uint8_t* p = &img[size_t(row * 4 + col) * 3];
            p[0] = row < 50 ? 240 : 200; // blue-green-red: near white above, blue below
            p[1] = row < 50 ? 236 : 0;
            p[2] = row < 50 ? 250 : 0;
        }
    y.setImage(img);
    Yarnmap m(40, 40, int(kGrey), 0, false, true, 4, r);
    TCorvanBitmap pic = filled(40, 40, kGrey);
    m.drawSegment(pic, YarnSegment{0, 5, 20, 30, 20, &y});
    // Drawing the segment sets y.thickness from the yarn diameter at the picture's resolution of
    // 160.
    const double thickness = yarnDiameter(160, 40, countUnitCode(1)) * 25.4 / 160;
    EXPECT_DOUBLE_EQ(y.thickness, thickness);
    const double W = thickness * 41 * 4;
    // W over 4 means a half-width over 2, so rows 17 and 21, two off the axis at 40 - 1 - 20 = 19,
    // both lie inside the drawn yarn.
    ASSERT_GT(W, 4);
    // Row 19 is the axis; rows below it in the picture lie on the positive side of the normal.
    EXPECT_EQ(pic.GetPixel(15, 21), 0xC80000u);
    EXPECT_EQ(pic.GetPixel(15, 17), kGrey);
}

TEST(Yarnmap, LinksAndLoopsBecomeSegments) {
    SimRandom r;
    Yarn y = createDefaultYarn();
    // Expected list sizes by link kind. Kind 1 gives one head and two bodies. Kinds 2 and 4 give
    // one head, one body and one last-bar float. Kinds 3 and 5 give one head, one body and one
    // first-bar float. Kind 0, or kind 1 with mark set, gives nothing.
    struct Case {
        uint8_t kind, mark;
        size_t heads, bodies, first, last;
    } cases[] = {{1, 0, 1, 2, 0, 0}, {2, 0, 1, 1, 0, 1}, {4, 0, 1, 1, 0, 1}, {3, 0, 1, 1, 1, 0},
                 {5, 0, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Tricot t(2, 2, 10, 8);
        t.nodeAt(0, 0).active = 1;
        t.nodeAt(1, 0).x = 10;
        t.nodeAt(1, 0).active = 1;
        t.nodeAt(0, 0).yarnLinks.push_back(YarnLink{0, &y, 1, 0, LinkKind(c.kind), 0, 100, c.mark});
        Yarnmap m(20, 16, 0, 0, false, false, 1, r);
        m.buildSegments(t);
        EXPECT_EQ(m.heads.size(), c.heads);
        EXPECT_EQ(m.bodies.size(), c.bodies);
        EXPECT_EQ(m.firstBarFloats.size(), c.first);
        EXPECT_EQ(m.lastBarFloats.size(), c.last);
        if (c.heads) {
            // The link runs from x = 0 to the neighbour at x = 10, so a tenth is 1: the head ends
            // at 1, and the last body covers 9..10.
            EXPECT_DOUBLE_EQ(m.heads[0].x1, 1); // cut at one tenth
            EXPECT_DOUBLE_EQ(m.bodies.back().x0, 9);
            EXPECT_DOUBLE_EQ(m.bodies.back().x1, 10);
        }
    }

    // Two bars loop at one node: size factors 0.8 and 1.0 by order of appearance.
    Tricot t = flatGrid(1, 2, 10, 8);
    t.nodeAt(0, 1).continues = 0;
    t.nodeAt(0, 0).loops = {LoopRecord{3, &y, 1, 100, 0}, LoopRecord{1, &y, 1, 100, 0},
                            LoopRecord{3, &y, 0, 100, 1}};
    Yarnmap m(10, 16, 0, 0, false, false, 1, r);
    m.buildSegments(t);
    // Two drawn records and four heads means each record yields two heads, two bodies and four
    // legs.
    ASSERT_EQ(m.heads.size(), 4u); // the marked record draws nothing
    EXPECT_EQ(m.bodies.size(), 4u);
    EXPECT_EQ(m.legs.size(), 8u);
    // The top of a loop is H + 0.2 E D with D = H - the legs' middle = (0, 8).
    EXPECT_DOUBLE_EQ(m.heads[0].y0, 8 + 0.2 * 0.8 * 8);
    // The first record gets factor 0.8, so its top is at 9.28; the second gets 1.0, so its top is
    // at 9.6. heads[2] comes from that second record, whose first field is 1.
    EXPECT_DOUBLE_EQ(m.heads[2].y0, 8 + 0.2 * 1.0 * 8);
    EXPECT_EQ(m.heads[2].bar, 1);
}

// Red and blue segments share the same place. In front view blue must show for both pairs:
// lastBarFloats draws after firstBarFloats, and the bar 1 body draws after the bar 0 body even
// though it was pushed first. Back view reverses both orders, so red comes out on top.
TEST(Yarnmap, DrawOrderOfListsAndBarsReversesInBackView) {
    SimRandom r;
    Yarn redYarn = createDefaultYarn(), blueYarn = createDefaultYarn();
    redYarn.color = 0x0000FF;
    blueYarn.color = 0xFF0000;
    for (bool back : {false, true}) {
        SCOPED_TRACE(back);
        Yarnmap m(20, 10, int(kGrey), 0, true, back, 4, r);
        m.firstBarFloats.push_back({0, 2, 2, 18, 2, &redYarn});
        m.lastBarFloats.push_back({0, 2, 2, 18, 2, &blueYarn});
        m.bodies.push_back({1, 2, 6, 18, 6, &blueYarn});
        m.bodies.push_back({0, 2, 6, 18, 6, &redYarn});
        TCorvanBitmap pic = filled(40, 20, 0);
        ASSERT_TRUE(m.drawSegments(pic, nullptr, false));
        // The 10-high repeat flips y = 2 to row 7 and y = 6 to row 3; x = 10 lies inside 2..18
        // both mirrored and not.
        const uint32_t floats = pic.GetPixel(10, 7), bodies = pic.GetPixel(10, 3);
        EXPECT_EQ(blue(floats) > red(floats), !back);
        EXPECT_EQ(blue(bodies) > red(bodies), !back);
        // Tiled: the second repeat in each direction is the same.
        EXPECT_EQ(pic.GetPixel(30, 17), pic.GetPixel(10, 7));
    }
}

// With the fourth constructor argument at 0, buildSegments leaves the side vectors exactly as
// computeSideVectors gives them. With 99 it changes them, the same way for the same SimRandom seed
// and differently for another seed.
TEST(Yarnmap, FuzzJitterIsSeededAndZeroWithoutFuzz) {
    Tricot base = flatGrid(3, 3, 10, 8);
    base.nodeAt(1, 1).x = 13;
    base.computeShade();
    // plain is a copy taken after computeShade, so it differs from the other grids only by the
    // explicit computeSideVectors call.
    Tricot plain = base;
    plain.computeSideVectors();
    auto sides = [](const Tricot& t) {
        std::vector<double> v;
        for (const Octopus& n : t.nodes) v.push_back(n.sideX), v.push_back(n.sideY);
        return v;
    };
    SimRandom r0(1);
    Tricot a = base;
    Yarnmap m0(30, 24, 0, 0, false, false, 4, r0);
    m0.buildSegments(a);
    EXPECT_EQ(sides(a), sides(plain));

    auto jittered = [&](uint64_t seed) {
        SimRandom r(seed);
        Tricot t = base;
        Yarnmap m(30, 24, 0, 99, false, false, 4, r);
        m.buildSegments(t);
        return sides(t);
    };
    EXPECT_NE(jittered(5), sides(plain));
    EXPECT_EQ(jittered(5), jittered(5));
    EXPECT_NE(jittered(5), jittered(6));
}

// The 20 by 10 repeat is tiled 4 by 4 into 80 by 40 with the third drawSegments argument true. A
// plain yarn still gives identical tiles, while a yarn picture makes row 4 (y = 5 flipped) of at
// least one tile differ from the first tile.
TEST(Yarnmap, RandomnessPicksAmongEightRepeats) {
    Yarn y = createDefaultYarn();
    y.hasImage = 1;
    y.resolution = 160;
    y.countUnit = countUnitCode(1);
    std::vector<uint8_t> img(50 * 300);
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t((i / 3) % 50 * 4); // a gradient along the yarn
    y.setImage(img);
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture);
        y.hasImage = picture;
        SimRandom r(3);
        Yarnmap m(20, 10, int(kGrey), 0, false, true, 4, r);
        m.bodies.push_back({0, 1, 5, 19, 5, &y});
        TCorvanBitmap pic = filled(80, 40, 0);
        std::vector<int> seen;
        SimProgress p([&](int v) { seen.push_back(v); });
        ASSERT_TRUE(m.drawSegments(pic, &p, true));
        // Progress must finish at 100 whether or not tiles vary.
        EXPECT_EQ(seen.back(), 100);
        bool differ = false;
        for (int ty = 0; ty < 4; ++ty)
            for (int tx = 0; tx < 4; ++tx)
                for (int x = 0; x < 20; ++x)
                    differ |= pic.GetPixel(tx * 20 + x, ty * 10 + 4) != pic.GetPixel(x, 4);
        EXPECT_EQ(differ, picture);
    }
}

TEST(Yarnmap, SpandexWaveWithoutSpandexLightsEvenly) {
    SimRandom r;
    Tricot t = flatGrid(4, 3, 10, 8);
    Yarnmap m(40, 24, 0, 0, false, false, 4, r);
    m.buildSegments(t);
    TCorvanBitmap pic = filled(80, 48, 0x646464);
    // "none" does nothing and reports nothing.
    std::vector<int> seen;
    SimProgress p([&](int v) { seen.push_back(v); });
    // None returns true, calls no progress and leaves pixels unchanged.
    ASSERT_TRUE(m.spandexEffect(pic, SpandexEffect::None, &p, false, 4));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(pic.GetPixel(5, 5), 0x646464u);
    // Every height is 0.1 x intensity: a flat surface lit at 1.5 x 30 / |(-8, 15, 30)|.
    ASSERT_TRUE(m.spandexEffect(pic, SpandexEffect::Wave, &p, false, 4));
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    // 8² + 15² + 30² = 1189, whose root is about 34.48, so expected = int(100 x 1.305) = 130 for
    // every pixel.
    const int expected = int(100 * (1.5 * 30 / std::sqrt(8.0 * 8 + 15 * 15 + 30 * 30)));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(red(pic.GetPixel(x, y)), expected) << x << "," << y;
}

TEST(Yarnmap, SpandexSolidRaisesTheSpandexLoops) {
    Yarn nylon = createDefaultYarn(), spandex = createDefaultYarn();
    spandex.material = kMaterialSpandex;
    // Both renders use seed 11 and the same nylon loop on every node, so the extra spandex loop at
    // node (2, 2) is the only difference. grid is set directly, and no segments are built.
    auto render = [&](bool withSpandex, bool invert) {
        SimRandom r(11);
        Tricot t = flatGrid(6, 6, 10, 8);
        for (Octopus& n : t.nodes) n.loops.push_back(LoopRecord{1, &nylon, 1, 100, 0});
        if (withSpandex) t.nodeAt(2, 2).loops.push_back(LoopRecord{0, &spandex, 1, 100, 0});
        Yarnmap m(60, 48, 0, 0, false, true, 4, r);
        m.grid = &t;
        TCorvanBitmap pic = filled(60, 48, 0x646464);
        EXPECT_TRUE(m.spandexEffect(pic, SpandexEffect::Solid, nullptr, invert, 10));
        return pic;
    };
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert);
        const TCorvanBitmap flat = render(false, invert), bump = render(true, invert);
        // The covered spandex loop stands out of (or sinks into) the surface: lit on one side,
        // shaded on the other.
        int darker = 0, lighter = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 60; ++x) {
                const int d = red(bump.GetPixel(x, y)) - red(flat.GetPixel(x, y));
                darker += d < -10;
                lighter += d > 5;
            }
        // Either way round, the bump must both shade over 20 pixels by more than 10 and light over
        // 20 pixels by more than 5.
        EXPECT_GT(darker, 20);
        EXPECT_GT(lighter, 20);
    }
}

TEST(Yarnmap, RunInBrightness) {
    struct Case {
        int shift;
        bool back, flagged;
        int low, high;
    } cases[] = {
        {-10, false, true, 99, 101},   // ratio 90: shade near (15 - 5) / 15
        {-30, false, true, 99, 101},   // clamped to -10
        {-10, true, true, 198, 201},   // back view turns it round
        {-10, false, false, 150, 150}, // no bar flagged: nothing happens
        {0, false, true, 150, 150},    // no shift anywhere: nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << c.back << c.flagged);
        SimRandom r;
        Tricot t = flatGrid(4, 3, 10, 8);
        // Every node gets the same shift; only bar flag 2 is set.
        for (Octopus& n : t.nodes) n.runInShift = c.shift;
        Yarnmap m(40, 24, 0, 0, false, c.back, 4, r);
        m.grid = &t;
        // 0x96 is 150 per channel. The ratio-90 case scales it by (15 - 5) / 15 = 2/3 to about
        // 100; the back-view case lands near 200.
        TCorvanBitmap pic = filled(40, 24, 0x969696);
        BarFlags flags{};
        flags[2] = c.flagged;
        ASSERT_TRUE(m.runInBrightness(pic, flags, nullptr));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                ASSERT_GE(red(pic.GetPixel(x, y)), c.low);
                ASSERT_LE(red(pic.GetPixel(x, y)), c.high);
            }
    }
}

TEST(Yarnmap, BandsOnAnyThreadCountDrawAsOneSegmentAfterAnother) {
    // Segments of several widths and bars, many crossing the repeat's edges and the bands' row
    // edges, overlapping one another: banded drawing on 1 to 3 threads must give every pixel
    // the colours of drawing them one by one in drawing order into the repeat.
    std::vector<Yarn> yarns(4, createDefaultYarn());
    const uint32_t colours[4] = {0x2040E0, 0xE04020, 0x20C040, 0xF0F0F0};
    for (size_t i = 0; i < yarns.size(); ++i) {
        yarns[i].color = int32_t(colours[i]);
        yarns[i].count = 40.0 * double(i * i + 1);
    }
    const int rw = 37, rh = 203;
    uint32_t state = 99;
    // A fixed linear congruential generator wrapping in uint32 gives the same 400 segments for
    // both views. Its top 24 bits, divided by 2^24, scale into [lo, hi).
    auto rnd = [&](double lo, double hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * double(state >> 8) / double(1u << 24);
    };
    std::vector<std::pair<int, YarnSegment>> segs; // (list in front order, segment)
    for (int i = 0; i < 400; ++i) {
        const double x = rnd(-10, rw + 10), y = rnd(-10, rh + 10);
        // Every seventh segment may reach 120, several times the 37-wide repeat, so it wraps
        // repeatedly; the others reach up to 25.
        const double len = rnd(0, i % 7 == 0 ? 120 : 25), a = rnd(0, 6.283);
        segs.push_back(
            {i % 5, {i % 6, x, y, x + len * std::cos(a), y + len * std::sin(a), &yarns[size_t(i % 4)]}});
    }
    for (bool back : {false, true}) {
        SCOPED_TRACE(back);
        SimRandom r;
        // The reference: one segment after another into one repeat, then tiled by hand.
        Yarnmap one(rw, rh, int(kGrey), 0, false, back, 2, r);
        TCorvanBitmap repeat = filled(rw, rh, kGrey);
        for (int li = 0; li < 5; ++li)
            for (int step = 0; step < 6; ++step)
                for (const auto& [list, s] : segs)
                    if (list == (back ? 4 - li : li) && s.bar == (back ? 5 - step : step))
                        one.drawSegment(repeat, s);
        for (int threads = 1; threads <= 3; ++threads) {
            SCOPED_TRACE(threads);
            BandPool pool(threads);
            YarnmapScratch scratch;
            Yarnmap m(rw, rh, int(kGrey), 0, false, back, 2, r, &scratch);
            m.setPool(&pool);
            std::vector<YarnSegment>* lists[5] = {&m.firstBarFloats, &m.legs, &m.bodies, &m.heads,
                                                  &m.lastBarFloats};
            for (const auto& [list, s] : segs) lists[list]->push_back(s);
            // The picture is 2 x 37 + 5 by 203 + 9, so the last tile in each direction is partial,
            // and every pixel is compared with repeat at (x % rw, y % rh).
            TCorvanBitmap pic = filled(2 * rw + 5, rh + 9, 0);
            ASSERT_TRUE(m.drawSegments(pic, nullptr, false));
            int wrong = 0;
            for (int y = 0; y < pic.height(); ++y)
                for (int x = 0; x < pic.width(); ++x)
                    wrong += pic.GetPixel(x, y) != repeat.GetPixel(x % rw, y % rh);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A yarn picture keeps the diameter it was made with: an imported cotton yarn's count is stored in
// denier, whose diameter constant would give it a slightly different width.
TEST(Yarnmap, YarnPictureKeepsItsStoredDiameter) {
    SimRandom r;
    Yarn y = createDefaultYarn();
    y.hasImage = 1;
    y.resolution = 160;
    y.countUnit = countUnitCode(1);
    // The count is 5315 / 30, about 177.2 in unit code 1, but the thickness is set from count 30
    // in unit code 0x80; drawing must leave that stored value alone.
    y.count = 5315.0 / 30;
    const double made = yarnDiameter(160, 30, 0x80) * 25.4 / 160;
    y.thickness = made;
    y.setImage(std::vector<uint8_t>(4 * 300, 100));
    Yarnmap m(40, 40, int(kGrey), 0, false, true, 4, r);
    TCorvanBitmap pic = filled(40, 40, kGrey);
    m.drawSegment(pic, YarnSegment{0, 5, 20, 30, 20, &y});
    EXPECT_DOUBLE_EQ(y.thickness, made);
    // The two diameters differ by over 2 percent, so recomputing thickness from the count would
    // fail the equality above.
    EXPECT_GT(std::fabs(yarnDiameter(160, 177, countUnitCode(1)) * 25.4 / 160 - made), made * 0.02);
}
