/*
 * Tests the Tricot grid: wrapped node addressing, link weights, the yarn and inlay links
 * buildLinks makes from each bar's lapping, the mirror links prepareLinks adds, the relaxation
 * done by relax, solveX and solveY, and the shade, side vectors and yarn length that follow from
 * the positions. A Tricot is built from a wale count, a course count and the two pitches, with
 * node (w, c) starting at (w·wp, c·cp). buildLinks then fills the nodes from a VelLayer, and an
 * InlayMemory carries inlay side state from one build into the next. The last test shows relax
 * needs no separate prepareLinks call.
 */
#include "core/simulation/tricot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/yarn/yarn.h"
#include "sim_fixture.h"

using namespace kentra;
using simtest::design;
using simtest::Laps;

namespace {

// All bars unmarked; it serves both as the run-in brightness flags passed to buildLinks and as the
// no-tension flags.
const BarFlags kNoFlags{};

// With the default pitches, node (w, c) starts at (10w, 8c), the positions several tests compare
// against; a failed build is only reported, and the grid is still returned.
Tricot built(Document& doc, int wales, InlayMemory& memory, double wp = 10, double cp = 8) {
    Tricot t(wales, doc.mainData.courseCount, wp, cp);
    EXPECT_TRUE(t.buildLinks(*doc.velLayer, doc.guideBarData.brightnessByRunIn, memory));
    return t;
}

// Returns the first of the node's yarn links that belongs to the bar, or nullptr when there is
// none.
const YarnLink* linkOfBar(const Octopus& n, int bar) {
    for (const YarnLink& l : n.yarnLinks)
        if (l.bar == bar) return &l;
    return nullptr;
}

} // namespace

TEST(Tricot, PeriodicAddressingWrapsNegativeIndexes) {
    Tricot t(4, 3, 10, 8);
    for (int c = 0; c < 3; ++c)
        for (int w = 0; w < 4; ++w) {
            t.nodeAt(w, c).x = w * 10.0;
            t.nodeAt(w, c).y = c * 8.0;
        }
    // nodeAt wraps both indexes: wale -9 on 4 wales is 3 and course 7 on 3 courses is 1, so (-9,
    // 7) is node (3, 1).
    EXPECT_EQ(&t.nodeAt(-1, -1), &t.nodeAt(3, 2));
    EXPECT_EQ(&t.nodeAt(-9, 7), &t.nodeAt(3, 1));
    struct Case {
        int wale;
        double x;
    } cases[] = {{0, 0}, {3, 30}, {4, 40}, {-1, -10}, {-4, -40}, {-5, -50}, {9, 90}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(t.position(c.wale, 0).x, c.x) << c.wale;
    EXPECT_DOUBLE_EQ(t.position(0, -1).y, -8);
    EXPECT_DOUBLE_EQ(t.position(0, 3).y, 24);
    // A grid with no wales, or with more nodes than kMaxNodes allows, is not valid.
    EXPECT_FALSE(Tricot(0, 3, 1, 1).valid());
    EXPECT_FALSE(Tricot(int(Tricot::kMaxNodes), 2, 1, 1).valid());
}

TEST(Tricot, LinkWeightsFollowDistanceKindSpandexAndRunIn) {
    Yarn plain = createDefaultYarn();
    Yarn spandex = createDefaultYarn();
    spandex.material = kMaterialSpandex;
    struct Case {
        int64_t gap;
        uint8_t kind;
        const Yarn* yarn;
        int ratio;
        double tx, ty;
    } cases[] = {
        {0, 1, &plain, 100, 1, 0.5},           {1, 1, &plain, 100, 1, 0.5},
        {2, 1, &plain, 100, 1.0 / 8, 0.5 / 8}, {3, 1, &plain, 100, 1.0 / 27, 0.5 / 27},
        {1, 4, &plain, 100, 71, 1000.5},       {1, 5, &plain, 100, 71, 1000.5},
        {1, 2, &plain, 100, 1, 0.5},           {1, 1, &spandex, 100, 71, 1000.5},
        {1, 1, &plain, 60, 41, 40.5},          {1, 1, &plain, 120, 1, 0.5},
    };
    for (const Case& c : cases) {
        double tx, ty;
        Tricot::linkWeights(c.gap, LinkKind(c.kind), c.yarn, c.ratio, tx, ty);
        EXPECT_DOUBLE_EQ(tx, c.tx) << c.gap << " " << int(c.kind) << " " << c.ratio;
        EXPECT_DOUBLE_EQ(ty, c.ty) << c.gap << " " << int(c.kind) << " " << c.ratio;
    }
}

TEST(Tricot, LinkKindsSidesAndLapTypes) {
    // Node (0, 0) of the bar under test; every bar fully threaded, 3 wales.
    struct Case {
        const char* what;
        std::vector<Laps> laps;
        int bar;
        bool raise1, force1;
        int kind, side, lapType, farWale, farCourse;
    } cases[] = {
        {"tricot step", {{{1, 0}, {1, 2}}}, 0, false, false, 1, 1, 0, 1, 1},
        {"pillar", {{{1, 0}, {0, 1}}}, 0, false, false, 1, 3, 1, 0, 1},
        {"one bar float", {{{1, 0}, {1, 1}}}, 0, false, false, 3, 1, 0, 0, 2},
        {"one bar forced float", {{{1, 0}, {1, 1}}}, 0, false, true, 5, 1, 0, 0, 2},
        {"last bar float", {{{1, 0}, {1, 2}}, {{1, 0}, {1, 1}}}, 1, false, false, 2, 1, 0, 0, 2},
        {"last bar forced float", {{{1, 0}, {1, 2}}, {{1, 0}, {1, 1}}}, 1, false, true, 4, 1, 0, 0, 2},
        {"raised middle float",
         {{{1, 0}, {1, 2}}, {{1, 0}, {1, 1}}, {{1, 0}, {1, 2}}},
         1,
         true,
         false,
         2,
         1,
         0,
         0,
         2},
    };
    // A float lap (1, 1) in course 1 skips that course, so the link reaches course 2. The kind is
    // 3 when only one bar exists and 2 when another bar follows; forcing adds 2 (5 and 4). A
    // raised middle bar keeps kind 2 instead of being laid in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc = design(2, c.laps);
        Vel& bar = doc.velLayer->bars[size_t(c.bar)];
        bar.raiseFlags[1] = c.raise1;
        bar.forceFlags[1] = c.force1;
        InlayMemory memory;
        Tricot t = built(doc, 3, memory);
        const Octopus& n = t.nodeAt(0, 0);
        ASSERT_TRUE(n.active);
        const YarnLink* l = linkOfBar(n, c.bar);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->kind, LinkKind(c.kind));
        EXPECT_EQ(l->side, c.side);
        EXPECT_EQ(l->wale, c.farWale);
        EXPECT_EQ(l->course, c.farCourse);
        bool found = false;
        for (const LoopRecord& r : n.loops)
            if (r.bar == c.bar) {
                found = true;
                EXPECT_EQ(r.lapType, c.lapType);
            }
        EXPECT_TRUE(found);
    }
}

TEST(Tricot, MiddleBarOverUnraisedCoursesIsLaidIn) {
    // The same three bars as the raised case, without the raise flag: the middle bar's float
    // course turns into inlay links instead of a yarn link.
    Document doc = design(2, {{{1, 0}, {1, 2}}, {{1, 0}, {1, 1}}, {{1, 0}, {1, 2}}});
    InlayMemory memory;
    Tricot t = built(doc, 3, memory);
    // Loop at (0, 0) without a yarn link of bar 1, then inlay links (0, 0) -> (1, 1) -> (0, 2).
    EXPECT_EQ(linkOfBar(t.nodeAt(0, 0), 1), nullptr);
    ASSERT_EQ(t.nodeAt(0, 0).inlayLinks.size(), 1u);
    const InlayLink& a = t.nodeAt(0, 0).inlayLinks[0];
    EXPECT_EQ(a.kind, LinkKind::Step);
    EXPECT_EQ(a.fromSide, 0); // its own course has an overlap
    EXPECT_EQ(a.wale, 1);
    EXPECT_EQ(a.course, 1);
    ASSERT_EQ(t.nodeAt(1, 1).inlayLinks.size(), 1u);
    const InlayLink& b = t.nodeAt(1, 1).inlayLinks[0];
    EXPECT_EQ(b.toSide, 0); // lands on a course with an overlap
    EXPECT_EQ(b.wale, 0);
    // Course 2 of a two-course design is course 0 of the next repeat, so the inlay chain comes
    // back to wale 0 one repeat down.
    EXPECT_EQ(b.course, 2);
}

TEST(Tricot, TwoNeedleLapWalksOnlyWhenTheNextCourseLoops) {
    for (bool nextLoops : {true, false}) {
        SCOPED_TRACE(nextLoops);
        // With {2, 0} the next course loops, so node (0, 0) is active and steps to wale 1 within
        // the same course; with {2, 2} node (0, 0) stays inactive. Wale 1 is active in both cases
        // and wale 2 in neither.
        Document doc = design(2, {nextLoops ? Laps{{0, 2}, {2, 0}} : Laps{{0, 2}, {2, 2}}});
        Vel& bar = doc.velLayer->bars[0];
        bar.threading = {WaleState{0, 1, 1, 0}, WaleState{0, 3, 0, 0}};
        InlayMemory memory;
        Tricot t = built(doc, 4, memory);
        EXPECT_EQ(bool(t.nodeAt(0, 0).active), nextLoops);
        EXPECT_TRUE(t.nodeAt(1, 0).active);
        if (nextLoops) {
            const YarnLink& l = t.nodeAt(0, 0).yarnLinks.at(0);
            EXPECT_EQ(l.kind, LinkKind::Step);
            EXPECT_EQ(l.wale, 1);
            EXPECT_EQ(l.course, 0);
        }
        EXPECT_FALSE(t.nodeAt(2, 0).active);
    }
}

TEST(Tricot, FarEndsKeepTheFrameOfTheHoldingNode) {
    // A threading start of -1 puts the loop of needle 0 at needle -1, the last wale.
    Document doc = design(2, {{{1, 0}, {1, 2}}});
    doc.velLayer->bars[0].threadingStart = -1;
    InlayMemory memory;
    Tricot t = built(doc, 3, memory);
    // The loop of needle 0 lands on wale 2, and its far end is recorded as wale 3, not wrapped to
    // 0, so position puts it at x 30, one pitch right of the holding node's x 20.
    const YarnLink& l = t.nodeAt(2, 0).yarnLinks.at(0);
    EXPECT_EQ(l.wale, 3);
    EXPECT_DOUBLE_EQ(t.position(l.wale, l.course).x, 30);
    EXPECT_DOUBLE_EQ(t.nodeAt(2, 0).x, 20);
}

TEST(Tricot, InlayOnlyBarSidesAndCarriedMemory) {
    Document doc = design(3, {{{0, 0}, {0, 0}, {1, 1}}});
    InlayMemory memory;
    Tricot t = built(doc, 3, memory);
    // The laps (0,0), (0,0), (1,1) lay yarn without loops: each course has one Step inlay link
    // into the next course, from wale 0 in courses 0 and 1 and from wale 1 in course 2.
    for (int c = 0; c < 3; ++c) {
        const int wale = c == 2 ? 1 : 0;
        ASSERT_EQ(t.nodeAt(wale, c).inlayLinks.size(), 1u) << c;
        EXPECT_EQ(t.nodeAt(wale, c).inlayLinks[0].kind, LinkKind::Step);
        EXPECT_EQ(t.nodeAt(wale, c).inlayLinks[0].course, c + 1);
        EXPECT_FALSE(t.nodeAt(wale, c).continues);
        EXPECT_TRUE(t.nodeAt(wale, c).loops.empty());
    }
    const InlayLink& c0 = t.nodeAt(0, 0).inlayLinks[0];
    const InlayLink& c1 = t.nodeAt(0, 1).inlayLinks[0];
    EXPECT_EQ(c0.fromSide, 1);
    EXPECT_EQ(c0.toSide, 3); // equal points take the memory, which starts set
    EXPECT_EQ(c1.fromSide, 3);
    EXPECT_EQ(c1.toSide, 3);
    // The build leaves the memory cleared, so a second build from the same memory starts from the
    // other side and gives toSide 1 at (0, 0).
    EXPECT_EQ(memory.inlayOnly, 0);
    // The next grid starts from the memory the last one left.
    Tricot again = built(doc, 3, memory);
    EXPECT_EQ(again.nodeAt(0, 0).inlayLinks[0].toSide, 1);
}

TEST(Tricot, StationaryBarDoesNotPull) {
    Document doc = design(2, {{{1, 0}, {1, 2}}, {{1, 1}}});
    InlayMemory memory;
    Tricot t = built(doc, 3, memory);
    int inlays = 0;
    for (const Octopus& n : t.nodes)
        for (const InlayLink& l : n.inlayLinks) {
            ++inlays;
            EXPECT_EQ(l.fromSide, 2);
            EXPECT_EQ(l.toSide, 2);
        }
    // Bar 1 laps (1, 1) in every course and never moves: its 6 inlay links (3 wales × 2 courses)
    // all keep side 2 at both ends and add no mirrors.
    EXPECT_EQ(inlays, 6);
    t.prepareLinks(kNoFlags);
    EXPECT_EQ(t.mirrorCount(), 6u); // only bar 0's yarn links
}

TEST(Tricot, DisabledLinksAndNoTensionBarsGetNoMirrors) {
    Document doc = design(2, {{{1, 0}, {1, 2}}, {{2, 3}, {1, 0}}});
    InlayMemory memory;
    Tricot t = built(doc, 4, memory);
    auto mirrors = [](const Tricot& g) { return int(g.mirrorCount()); };
    // Each copy prepares its own mirrors, so one build serves three flag settings.
    Tricot a = t, b = t, c = t;
    a.prepareLinks(kNoFlags);
    const int all = mirrors(a);
    EXPECT_GT(all, 0);
    BarFlags noTension{};
    noTension[1] = 1;
    b.prepareLinks(noTension);
    int bar1Links = 0;
    for (const Octopus& n : t.nodes)
        for (const YarnLink& l : n.yarnLinks) bar1Links += l.bar == 1;
    // A no-tension mark on bar 1 removes exactly one mirror for each of bar 1's yarn links.
    EXPECT_EQ(mirrors(b), all - bar1Links);
    c.nodeAt(0, 0).yarnLinks[0].kind = LinkKind::Off;
    c.prepareLinks(kNoFlags);
    EXPECT_EQ(mirrors(c), all - 1);
}

TEST(Tricot, OneWaleGridLinksToItselfOneRepeatAway) {
    Document doc = design(2, {{{1, 0}, {1, 2}}});
    InlayMemory memory;
    Tricot t = built(doc, 1, memory);
    t.prepareLinks(kNoFlags);
    const YarnLink& l = t.nodeAt(0, 0).yarnLinks.at(0);
    // On one wale the step to wale 1 is the node itself one repeat right, at +10 px, and its
    // mirror is kept at node (0, 1) pointing back to wale -1.
    EXPECT_EQ(l.wale, 1);
    EXPECT_DOUBLE_EQ(t.position(l.wale, l.course).x - t.nodeAt(0, 0).x, 10);
    ASSERT_EQ(t.mirrorLinks(0, 1).size(), 1u);
    const MirrorLink& m = t.mirrorLinks(0, 1)[0];
    EXPECT_EQ(m.wale, -1);
    EXPECT_EQ(m.course, 0);
    // Relaxing a grid whose only link ties a node to itself must still leave every position
    // finite.
    ASSERT_TRUE(t.relax(true, true, nullptr, kNoFlags));
    for (const Octopus& n : t.nodes) EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y));
}

TEST(Tricot, RelaxOptionsMoveWhatTheyShould) {
    // Three courses, so that the course above and the course below differ.
    const std::vector<Laps> lapping{{{3, 4}, {1, 0}, {1, 0}}, {{1, 0}, {1, 2}, {2, 3}}};
    struct Case {
        bool doRelax, vertical, xMoves, yMoves;
    } cases[] = {{false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.doRelax << c.vertical);
        Document doc = design(3, lapping);
        InlayMemory memory;
        Tricot t = built(doc, 4, memory);
        ASSERT_TRUE(t.relax(c.doRelax, c.vertical, nullptr, kNoFlags));
        bool xMoved = false, yMoved = false, shaded = false;
        for (int cc = 0; cc < t.courses; ++cc)
            for (int w = 0; w < t.wales; ++w) {
                const Octopus& n = t.nodeAt(w, cc);
                xMoved |= n.x != w * 10.0;
                yMoved |= n.y != cc * 8.0;
                shaded |= n.shade > 0;
            }
        EXPECT_EQ(xMoved, c.xMoves);
        EXPECT_EQ(yMoved, c.yMoves);
        EXPECT_TRUE(shaded);
    }
}

TEST(Tricot, ProgressAndCancel) {
    Document doc = design(2, {{{1, 0}, {1, 2}}});
    std::vector<int> seen;
    std::atomic<bool> cancel{false};
    SimProgress p([&](int v) { seen.push_back(v); }, &cancel);
    Tricot t(8, 2, 10, 8);
    InlayMemory memory;
    // buildLinks reports from 0 to 100. relax reports only while it is relaxing, rising from 0 to
    // 100, and a set cancel flag makes it return false.
    ASSERT_TRUE(t.buildLinks(*doc.velLayer, kNoFlags, memory, &p));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    seen.clear();
    ASSERT_TRUE(t.relax(false, false, &p, kNoFlags));
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(t.relax(true, false, &p, kNoFlags));
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    cancel = true;
    EXPECT_FALSE(t.relax(true, false, &p, kNoFlags));
}

TEST(Tricot, SolveBalancesCubicSprings) {
    Tricot t(5, 3, 10, 8);
    for (int c = 0; c < 3; ++c)
        for (int w = 0; w < 5; ++w) t.nodeAt(w, c).x = w * 10.0, t.nodeAt(w, c).y = c * 8.0;
    Octopus& n = t.nodeAt(2, 1);
    n.active = 1;
    // Nothing pulls: the node stays.
    EXPECT_DOUBLE_EQ(t.solveX(2, 1, kNoFlags), 20);
    // Links to wale 0 (gap 2, weight 1/8) and wale 3 (weight 1, plus 1 for a run-in ratio of 99):
    // the root of 1/8 (y + 2)^3 + 2 (y - 1)^3 = 0, moved 0.8 of the way.
    n.yarnLinks.push_back(YarnLink{0, nullptr, 0, 1, LinkKind::Step, 0, 100, 0});
    n.yarnLinks.push_back(YarnLink{0, nullptr, 3, 1, LinkKind::Step, 0, 99, 0});
    const double k = std::cbrt(2.0);
    const double y = (k - 1) / (0.5 + k); // 0.5 (y + 2) = -k (y - 1)
    // k ≈ 1.2599 gives y ≈ 0.2599 / 1.7599 ≈ 0.1477 wale pitches, so the node moves about 1.18 px,
    // to x ≈ 21.18.
    EXPECT_NEAR(t.solveX(2, 1, kNoFlags), 20 + 0.8 * y * 10, 1e-9);
    // Equal pulls at unit-equivalent distances cancel: weights 1/n^3 make every gap count alike.
    n.yarnLinks[1].runInRatio = 100;
    EXPECT_NEAR(t.solveX(2, 1, kNoFlags), 20, 1e-9);
    // A no-tension bar does not pull.
    BarFlags nt{};
    nt[0] = 1;
    // The first field of both links is bar 0, so marking bar 0 takes away every pull and x stays
    // at 20.
    EXPECT_DOUBLE_EQ(t.solveX(2, 1, nt), 20);
}

TEST(Tricot, ShadeFromAngleAndLapTypes) {
    struct Case {
        double dx;
        std::vector<uint8_t> lapTypes;
        double shade;
    } cases[] = {
        {0, {1}, 0.5},                    // upright, one open lap: f (2b - f) / b^2 = 1
        {8, {1}, 0.5 * (0.25 + 0.5)},     // 45 degrees
        {0, {2}, 0.25},                   // closed lap leaving left counts 0
        {0, {0}, 0.25},                   // closed lap leaving right counts 2: 2 (2 - 2) = 0
        {0, {1, 2}, 0.5 * (0.5 + 0.375)}, // f = 1, b = 2: 1 x 3 / 4
        {0, {}, 0},
    };
    for (const Case& c : cases) {
        Tricot t(1, 2, 10, 8);
        Octopus& a = t.nodeAt(0, 0);
        Octopus& b = t.nodeAt(0, 1);
        a.active = b.active = 1;
        a.continues = 1;
        b.y = 8;
        b.x = c.dx;
        for (uint8_t lt : c.lapTypes) b.loops.push_back(LoopRecord{0, nullptr, lt, 100, 0});
        // Shade is written onto the lower node a, which continues into b; b's lap types set the
        // factor, and with no loops the shade is 0.
        t.computeShade();
        EXPECT_NEAR(a.shade, c.shade, 1e-12) << c.dx << " " << c.lapTypes.size();
    }
}

TEST(Tricot, SideVectorsLieAcrossTheWale) {
    Tricot t(1, 2, 10, 8);
    Octopus& a = t.nodeAt(0, 0);
    Octopus& b = t.nodeAt(0, 1);
    a.active = b.active = 1;
    a.shade = 0.5;
    b.x = 2;
    b.y = 8;
    // b's side vector is the a→b direction (2, 8) turned a quarter turn to (-8, 2) and scaled by
    // 0.05 + 0.2 × shade.
    t.computeSideVectors();
    // (0.05 + 0.2 x 0.5) x (-(8 - 0), 2 - 0)
    EXPECT_DOUBLE_EQ(b.sideX, 0.15 * -8);
    EXPECT_DOUBLE_EQ(b.sideY, 0.15 * 2);
    // Node 0's previous course is node 1 one repeat down: y 8 - 16 = -8.
    b.shade = 0;
    t.computeSideVector(0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(a.sideX, 0.05 * -(0 - -8));
    EXPECT_DOUBLE_EQ(a.sideY, 0.05 * (0 - 2));
}

TEST(Tricot, YarnLengthPerRack) {
    Yarn y = createDefaultYarn(); // 40 denier, 20 filaments
    Tricot t(3, 2, 1.0, 0.5);
    for (int c = 0; c < 2; ++c)
        for (int w = 0; w < 3; ++w)
            t.nodeAt(w, c).x = w, t.nodeAt(w, c).y = c * 0.5, t.nodeAt(w, c).active = 1;
    Octopus& n = t.nodeAt(1, 0);
    n.continues = 1;
    n.loops.push_back(LoopRecord{0, &y, 1, 100, 0});
    n.yarnLinks.push_back(YarnLink{0, &y, 2, 1, LinkKind::Step, 0, 100, 0});
    n.yarnLinks.push_back(YarnLink{1, &y, 0, 1, LinkKind::Step, 0, 100, 0}); // another bar
    n.inlayLinks.push_back(InlayLink{0, &y, 1, 1, LinkKind::Step, 4, 2, 100, 0});
    const double D = 0.01371 * std::sqrt(40.0);
    const double loop = 2.05 * std::sqrt(0.25 + 4 * D * D);
    const double link = std::sqrt(1 + 0.25);               // (1, 0) to (2, 0.5), no side vectors
    const double inlay = std::sqrt(0.5 * 0.5 + 0.5 * 0.5); // left neighbour (0, 0) to midway (0.5, 0.5)
    // Only bar 0's loop, its yarn link and its inlay half-length count, plus 7.28 D, and the sum
    // is scaled by 480 and truncated: about 3.54 × 480 ≈ 1700. The link of bar 1 adds nothing.
    EXPECT_EQ(t.yarnLengthPerRack(1, 0, 0, 0), int((loop + link + inlay + 7.28 * D) * 480));
    const double D1 = 0.019 * std::sqrt(12.0 * 20 - 3) / 3;
    const double loop1 = 2.05 * std::sqrt(0.25 + 4 * D1 * D1);
    // Changing the third argument from 0 to 1 switches the diameter from the denier-based 0.01371
    // √40 to the filament-based formula; a fourth argument of 3 matches none of the node's records
    // and gives 0.
    EXPECT_EQ(t.yarnLengthPerRack(1, 0, 1, 0), int((loop1 + link + inlay + 7.28 * D1) * 480));
    EXPECT_EQ(t.yarnLengthPerRack(1, 0, 0, 3), 0);
}

TEST(Tricot, RelaxMatchesNodeByNodeSolvesOnSmallAndLargeGrids) {
    // The sweeps keep their own copies of positions and pulls (on large grids too); each
    // update must still be exactly the one-node solve in index order.
    for (int courses : {6, 1000}) {
        SCOPED_TRACE(courses);
        Document doc = design(courses, {{{1, 0}, {1, 2}}, {{2, 3}, {1, 0}}});
        InlayMemory memory;
        Tricot start = built(doc, 24, memory);
        for (int n = 0; n < 24 * courses; n += 7) {
            // Uneven starting positions, so that every pull matters.
            Octopus& o = start.nodes[size_t(n)];
            o.x += (n % 5) * 0.37;
            o.y -= (n % 3) * 0.21;
        }
        // fast and ref start from copies of the same shifted grid, and relax prepares its links
        // itself, while ref calls prepareLinks by hand.
        Tricot fast = start;
        ASSERT_TRUE(fast.relax(true, true, nullptr, kNoFlags));
        Tricot ref = start;
        ref.prepareLinks(kNoFlags);
        for (int sweep = 0; sweep < 32; ++sweep)
            for (int c = 0; c < courses; ++c)
                for (int w = 0; w < 24; ++w) {
                    Octopus& o = ref.nodeAt(w, c);
                    if (!o.active) continue;
                    // x is solved from the positions before this node's y is updated, and nodes
                    // are taken course by course, wale by wale, for 32 sweeps; relax must match
                    // this order bit for bit, as the exact double comparisons below require.
                    const double newX = ref.solveX(w, c, kNoFlags);
                    o.y += ref.solveY(w, c, kNoFlags) - o.y;
                    o.x += newX - o.x;
                }
        // relax ends with computeShade, so the reference calls it before the shades are compared.
        ref.computeShade();
        for (size_t i = 0; i < ref.nodes.size(); ++i) {
            ASSERT_EQ(fast.nodes[i].x, ref.nodes[i].x) << i;
            ASSERT_EQ(fast.nodes[i].y, ref.nodes[i].y) << i;
            ASSERT_EQ(fast.nodes[i].shade, ref.nodes[i].shade) << i;
        }
    }
}
