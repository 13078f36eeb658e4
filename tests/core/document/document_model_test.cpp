/*
 * Unit tests for the design model: Vel bars, VelLayer repeat width and bar operations, the
 * MainData and GuideBarData blocks, and Document bar count changes. Many tests build raw streams
 * word by word with BinWriter and read them back with BinReader. They check the parsed values and
 * that remaining() is zero, so nothing is left unread or read too far. Old versions are written by
 * hand to pin down which fields each version lacks and which defaults fill them. The damaged-input
 * cases check that a failed read returns false and leaves the object usable.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/document/document.h"
#include "core/document/guide_bar_data.h"
#include "core/document/main_data.h"
#include "core/document/vel_layer.h"

using namespace kentra;

namespace {

// Sets the threading and expands it, so needleCells matches the runs before any needle query.
Vel barWithRuns(std::vector<WaleState> runs) {
    Vel v;
    v.threading = std::move(runs);
    v.expandThreading();
    return v;
}

} // namespace

// New courses follow the rule: even indexes get {2,3,2} and odd ones {1,0,1}; states default to
// {1700,0,100} and flags to 0.
TEST(VelModel, ResizeFollowsTheCourseRule) {
    Vel v;
    v.resizeCourses(4);
    ASSERT_EQ(v.laps.size(), 4u);
    EXPECT_EQ(v.courseCount, 4);
    EXPECT_EQ(v.laps[0], (CourseLap{2, 3, 2}));
    EXPECT_EQ(v.laps[1], (CourseLap{1, 0, 1}));
    EXPECT_EQ(v.laps[2], (CourseLap{2, 3, 2}));
    EXPECT_EQ(v.laps[3], (CourseLap{1, 0, 1}));
    for (const CourseState2& s : v.courseStates) EXPECT_EQ(s, (CourseState2{1700, 0, 100}));
    EXPECT_EQ(v.raiseFlags, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(v.forceFlags, std::vector<uint8_t>(4, 0));

    // Shrinking then growing restores the rule's entries, not the cut-off ones.
    v.resizeCourses(5);
    for (CourseLap& l : v.laps) l = {7, 8, 9};
    v.courseStates[4].runIn = 5;
    v.raiseFlags[4] = 1;
    // Growing 3 back to 5 keeps index 2 as written and refills the rest by parity: index 3 is odd,
    // so {1,0,1}, and index 4 is even, so {2,3,2}.
    v.resizeCourses(3);
    v.resizeCourses(5);
    EXPECT_EQ(v.laps[2], (CourseLap{7, 8, 9}));
    EXPECT_EQ(v.laps[3], (CourseLap{1, 0, 1}));
    EXPECT_EQ(v.laps[4], (CourseLap{2, 3, 2}));
    EXPECT_EQ(v.courseStates[4].runIn, 1700);
    EXPECT_EQ(v.raiseFlags[4], 0);
}

TEST(VelModel, TurnPoints) {
    struct Case {
        std::vector<std::pair<int, int>> laps;
        std::vector<int> turns;
    } cases[] = {
        {{{1, 0}, {1, 2}}, {1, 1}},            // 1-0/1-2
        {{{2, 3}, {1, 0}}, {2, 1}},            // next first below second: second - 1
        {{{0, 2}, {3, 3}, {5, 1}}, {2, 3, 1}}, // equal pair: turn = first; 5-1 wraps to 0 < 1
        {{{4, 4}}, {4}},
    };
    for (const Case& c : cases) {
        Vel v;
        // Each turn starts at -99, so a turn that UpdateTurnPoints left unset would fail the
        // check.
        for (auto [a, b] : c.laps) v.laps.push_back({a, b, -99});
        v.UpdateTurnPoints();
        for (size_t i = 0; i < c.turns.size(); ++i) EXPECT_EQ(v.laps[i].turn, c.turns[i]) << i;
    }
}

// The runs give 2+1=3 cells. Needles wrap modulo 3: needle 4 maps to cell 1 (yarn 0), and -1 maps
// to cell 2, which is unthreaded, so the answer is -1.
TEST(VelModel, ThreadingExpansionAndNeedleQueries) {
    Vel v = barWithRuns({{0, 2, 1, 1}, {1, 1, 0, 1}});
    ASSERT_EQ(v.cellCount(), 3);
    EXPECT_EQ(v.needleCells[0].threaded, 1);
    EXPECT_EQ(v.needleCells[2].threaded, 0);
    EXPECT_EQ(v.needleCells[2].yarnIndex, 1);
    EXPECT_EQ(v.yarnAtNeedle(-1), -1);
    EXPECT_EQ(v.yarnAtNeedle(4), 0);
    // The remainder is taken in 64 bits, so negating nothing overflows: INT_MIN % 3 is -2, giving
    // cell 1.
    EXPECT_EQ(v.yarnAtNeedle(INT_MIN), v.yarnAtNeedle(int((int64_t(INT_MIN) % 3 + 3) % 3)));
    EXPECT_EQ(v.markAtNeedle(0), 1);
    EXPECT_EQ(v.markAtNeedle(2), 1); // not threaded
    // Single guide: only needle 0 answers, threaded or not.
    Vel empty0 = barWithRuns({{3, 1, 0, 0}, {1, 2, 1, 0}});
    EXPECT_EQ(empty0.yarnAtNeedle(0, true), 3);
    EXPECT_EQ(empty0.yarnAtNeedle(1, true), -1);
    // Yarn 3's run is not threaded, so without single-guide mode needle 0 gives -1.
    EXPECT_EQ(empty0.yarnAtNeedle(0, false), -1);
    // Runs of zero or fewer needles add no cells; a bar of no needles answers nothing.
    Vel none = barWithRuns({{0, 0, 1, 0}, {0, -3, 1, 0}});
    EXPECT_EQ(none.cellCount(), 0);
    EXPECT_EQ(none.yarnAtNeedle(5), -1);
    // An empty bar still reports mark 1.
    EXPECT_EQ(none.markAtNeedle(5), 1);
}

// The expected widths are the least common multiple of the positive run lengths: {4,6,1} gives 12,
// non-positive lengths are skipped, and no bars give 1. The six primes give 7436429, which still
// fits in 32 bits.
TEST(VelLayerModel, RepeatWidth) {
    auto layerWith = [](std::vector<int> lengths) {
        VelLayer l;
        for (int n : lengths) {
            l.addBar();
            l.bars.back().threading = {{0, n, 1, 0}};
        }
        return l;
    };
    struct Case {
        std::vector<int> lengths;
        int32_t width;
    } cases[] = {
        {{4, 6, 1}, 12},
        {{5}, 5},
        {{0, -2, 3}, 3},
        {{}, 1},
        {{7, 11, 13, 17, 19, 23}, 7 * 11 * 13 * 17 * 19 * 23},
        // The product passes 2^31: saturates instead of wrapping.
        {{1000003, 1000033, 999983}, INT_MAX},
    };
    for (const Case& c : cases) {
        VelLayer l = layerWith(c.lengths);
        EXPECT_EQ(l.threadingRepeatWidth(), c.width);
        EXPECT_EQ(l.repeatWidth(), c.width);
        // Turning optimization off makes repeatWidth return repeatNeedles, whatever the threading.
        l.repeatByOptimization = 0;
        l.repeatNeedles = 24;
        EXPECT_EQ(l.repeatWidth(), 24);
    }
}

// A new layer starts with one yarn. The indexes 7, -1 and 5 are out of range and change nothing.
TEST(VelLayerModel, BarOperationsIgnoreBadIndexes) {
    VelLayer l;
    EXPECT_EQ(l.yarns.size(), 1u);
    for (int i = 0; i < 3; ++i) l.addBar();
    l.resizeCourses(8);
    EXPECT_EQ(l.courseCount(), 8);
    l.setLappingShown(1, false);
    l.setRepeatView(2, true);
    l.setLappingShown(7, false);
    l.setRepeatView(-1, true);
    l.removeBar(5);
    l.removeBar(-1);
    ASSERT_EQ(l.bars.size(), 3u);
    EXPECT_EQ(l.bars[1].showLapping, 0);
    EXPECT_EQ(l.bars[2].repeatView, 1);
    l.removeBar(0);
    EXPECT_EQ(l.bars.size(), 2u);
    // Removing bar 0 shifts the old bar 1, with its showLapping of 0, down to index 0.
    EXPECT_EQ(l.bars[0].showLapping, 0);
}

TEST(VelLayerModel, LayerBlockRoundTripAndOldBarVersions) {
    VelLayer l;
    l.repeatNeedles = 30;
    l.repeatByOptimization = 0;
    l.yarns.push_back(createDefaultYarn());
    l.yarns.back().name = CodePageText::fromBytes("B");
    l.yarnUses.push_back({1, 0, 10, 2, 20, 1, 2, 3, 1600});
    for (int i = 0; i < 2; ++i) l.addBar();
    l.resizeCourses(3);
    l.bars[1].threading = {{1, 3, 1, 1}, {0, 2, 0, 0}};
    l.bars[1].courseStates[2] = {1500, 1400, 90};
    l.bars[1].raiseFlags[1] = 1;
    l.bars[0].forceFlags[2] = 1;
    l.bars[0].threadingStart = 4;
    l.bars[0].reservedWord = 55; // written as 0
    BinWriter w;
    l.write(w);
    VelLayer back;
    BinReader r(w.buffer());
    ASSERT_TRUE(back.read(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.repeatNeedles, 30);
    EXPECT_EQ(back.repeatByOptimization, 0);
    ASSERT_EQ(back.yarns.size(), 2u);
    EXPECT_EQ(back.yarns[1].name.bytes(), "B");
    ASSERT_EQ(back.bars.size(), 2u);
    EXPECT_EQ(back.bars[1].threading, l.bars[1].threading);
    // The cells are rebuilt on reading: runs of 3 and 2 needles give 5.
    EXPECT_EQ(back.bars[1].cellCount(), 5);
    EXPECT_EQ(back.bars[1].courseStates[2], (CourseState2{1500, 1400, 90}));
    EXPECT_EQ(back.bars[1].raiseFlags, l.bars[1].raiseFlags);
    EXPECT_EQ(back.bars[0].forceFlags, l.bars[0].forceFlags);
    EXPECT_EQ(back.bars[0].threadingStart, 4);
    EXPECT_EQ(back.bars[0].reservedWord, 0);

    // Bar version 1: plain run-in values, no flags; a run of record version 0 keeps defaults;
    // course states of version 1 drop the default run-in, version 2 lacks the ratio.
    BinWriter b;
    // A hand-made version 1 bar. Its last two words are plain run-in values, and 1750 appears as
    // courseStates[1] with 0 and 100 filled in.
    b.i32(1);
    b.i32(0);
    b.i32(2);
    b.i32(0);
    b.u8(1);
    b.i32(2);
    b.i32(1);
    b.i32(0);
    b.i32(1);
    b.i32(1);
    b.i32(2);
    b.i32(1);
    b.i32(1);
    b.i32(0);
    b.i32(2);
    b.i32(1650);
    b.i32(1750);
    Vel old;
    BinReader br(b.buffer());
    ASSERT_TRUE(old.read(br));
    EXPECT_EQ(br.remaining(), 0u);
    EXPECT_EQ(old.threading, (std::vector<WaleState>{{0, 1, 1, 0}}));
    EXPECT_EQ(old.courseStates[1], (CourseState2{1750, 0, 100}));
    EXPECT_TRUE(old.raiseFlags.empty());
    old.resizeCourses(2);
    EXPECT_EQ(old.raiseFlags, std::vector<uint8_t>(2, 0));

    BinWriter b4;
    // Each of the two course states starts with its own version word: version 1 gives
    // {1600,0,100}, and version 2 gives {1700,1650,100}.
    b4.i32(4);
    b4.i32(0);
    b4.i32(0);
    b4.i32(0);
    b4.u8(1);
    b4.i32(0);
    b4.i32(0); // no runs: the bar still gets one
    b4.i32(2);
    b4.i32(1);
    b4.i32(1600);
    b4.i32(1555);
    b4.i32(2);
    b4.i32(1700);
    b4.i32(1650);
    b4.i32(0);
    b4.i32(0);
    Vel v4;
    BinReader r4(b4.buffer());
    ASSERT_TRUE(v4.read(r4));
    EXPECT_EQ(v4.threading.size(), 1u);
    EXPECT_EQ(v4.courseStates[0], (CourseState2{1600, 0, 100}));
    EXPECT_EQ(v4.courseStates[1], (CourseState2{1700, 1650, 100}));
}

// Each stream must make read return false, and the bar must still hold at least one run
// afterwards.
TEST(VelLayerModel, DamagedBarsFailCleanly) {
    struct Case {
        const char* what;
        std::vector<int32_t> words;
    } cases[] = {
        {"negative lap count", {4, 0, 1, 0, -1}},
        {"huge lap count", {4, 0, 1, 0, 0x7FFFFFFF}},
        {"huge run count", {4, 0, 1, 0, 0, 0x40000000}},
        {"threading too wide", {4, 0, 1, 0, 0, 1, 1, 0, 0x7FFFFFFF, 0x101}},
    };
    for (const Case& c : cases) {
        BinWriter w;
        w.i32(c.words[0]);
        w.i32(c.words[1]);
        w.i32(c.words[2]);
        w.i32(c.words[3]);
        w.u8(1);
        // The first four words and the byte 1 form the bar header; the remaining words follow it.
        for (size_t i = 4; i < c.words.size(); ++i) w.i32(c.words[i]);
        Vel v;
        BinReader r(w.buffer());
        EXPECT_FALSE(v.read(r)) << c.what;
        EXPECT_FALSE(v.threading.empty()) << c.what;
    }
}

TEST(MainDataBlock, RoundTripVersionsAndLongTexts) {
    MachineDefaults d;
    d.bar = 3;
    d.course = 24;
    MainData m;
    m.init(d);
    EXPECT_EQ(m.barCount, 3);
    EXPECT_EQ(m.courseCount, 24);
    m.fileName = "/x/y.trc";
    m.fabricCode = CodePageText::fromBytes(std::string(300, 'f'));
    m.note = CodePageText::fromBytes("n");
    m.cpc = 18.5;
    BinWriter w;
    m.write(w);
    MainData back;
    back.version = 9;
    BinReader r(w.buffer());
    // The version of 9 set beforehand is overwritten by the stream, since write stores version 2.
    ASSERT_TRUE(back.read(r, d));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.version, 2);
    EXPECT_EQ(back.fileName, "/x/y.trc");
    // The 300-byte fabric code comes back cut to 255 bytes.
    EXPECT_EQ(back.fabricCode.bytes(), std::string(255, 'f'));
    EXPECT_EQ(back.cpc, 18.5);

    // Version 1: three texts (no fabric code), then the numbers.
    BinWriter w1;
    // The version 1 stream holds three terminated texts, then bar count, course count, gauge, cpc
    // and width.
    w1.i32(1);
    for (const char* t : {"f", "s", "note"}) w1.terminatedText(t);
    w1.i32(4);
    w1.i32(8);
    w1.i32(32);
    w1.f64(22);
    w1.f64(60);
    MainData v1;
    BinReader r1(w1.buffer());
    ASSERT_TRUE(v1.read(r1, d));
    EXPECT_EQ(v1.note.bytes(), "note");
    EXPECT_EQ(v1.fabricCode.bytes(), "");
    EXPECT_EQ(v1.barCount, 4);
    EXPECT_EQ(v1.width, 60);

    // A text longer than the input is an error, never a read past the end.
    BinWriter bad;
    bad.i32(2);
    bad.i32(1000);
    bad.bytes("abc", 3);
    MainData b;
    BinReader rb(bad.buffer());
    EXPECT_FALSE(b.read(rb, d));
    // After the failure the block holds defaults, including barCount 3 taken from d, not partial
    // data.
    EXPECT_EQ(b.fileName, "");
    EXPECT_EQ(b.barCount, 3);
}

TEST(GuideBarDataBlock, VersionsCoverFewerBars) {
    GuideBarData g;
    g.defaultDenier = 70;
    g.formula = {0, 1, 2, 0, 1, 0};
    g.noTension = {1, 0, 1, 0, 1, 1};
    g.brightnessByRunIn = {0, 1, 0, 1, 0, 1};
    for (size_t i = 0; i < g.inOutDescription.size(); ++i)
        g.inOutDescription[i] = CodePageText::fromBytes(std::string(1, char('a' + i)));
    BinWriter w;
    g.write(w);
    GuideBarData back;
    BinReader r(w.buffer());
    ASSERT_TRUE(back.read(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.formula, g.formula);
    EXPECT_EQ(back.inOutDescription, g.inOutDescription);
    EXPECT_EQ(back.noTension, g.noTension);

    // Version 5 covers four bars.
    BinWriter w5;
    w5.i32(5);
    w5.f64(50);
    w5.i32(10);
    for (int i = 0; i < 4; ++i) w5.i32(0);
    for (int i = 0; i < 4; ++i) w5.u8(1);
    for (int i = 0; i < 4; ++i) w5.u8(1);
    for (int i = 0; i < 4; ++i) w5.terminatedText("t");
    GuideBarData v5;
    BinReader r5(w5.buffer());
    ASSERT_TRUE(v5.read(r5));
    EXPECT_EQ(r5.remaining(), 0u);
    EXPECT_EQ(v5.formula, (std::array<int32_t, 6>{0, 0, 0, 0, 2, 2}));
    EXPECT_EQ(v5.noTension, (std::array<uint8_t, 6>{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(v5.inOutDescription[3].bytes(), "t");
    EXPECT_EQ(v5.inOutDescription[4].bytes(), "");
}

// Raising the bar count from 2 to 5 turns on the overlap boxes for bars 2 to 4, leaves index 5
// off, and clears every repeat box.
TEST(DocumentModel, BarsAddedByTheBarCountAreInTheOverlapView) {
    Document d;
    d.startUp(MachineDefaults{});
    ASSERT_EQ(d.mainData.barCount, 2);
    // Removed bars leave their boxes off, as the chart does for bars past the count.
    d.chartSettings.overlap = {1, 0, 0, 0, 0, 0};
    d.chartSettings.repeat = {0, 0, 1, 1, 0, 0};
    ASSERT_TRUE(d.setBarCount(5));
    EXPECT_EQ(d.chartSettings.overlap, (std::array<uint8_t, 6>{1, 0, 1, 1, 1, 0}))
        << "Layer 2 keeps its choice; the bars added are drawn";
    EXPECT_EQ(d.chartSettings.repeat, (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(d.setBarCount(3));
    EXPECT_EQ(d.chartSettings.overlap[4], 1) << "lowering the count changes no box";
}
