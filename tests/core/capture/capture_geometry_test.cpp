#include "core/capture/capture_calibration.h"
#include "core/capture/capture_lattice.h"
#include "core/capture/capture_shapes.h"
#include "core/settings/ini_file.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kentra;

namespace {

const std::string kUm2 = " um\xC2\xB2";

MeasureSession clicked(ShapeType t, std::vector<PixelPoint> clicks, const CaptureCalibration& cal,
                       bool ctrlLast = false) {
    MeasureSession m;
    m.setType(t);
    for (size_t i = 0; i < clicks.size(); ++i) {
        m.move(clicks[i], cal);
        m.press(clicks[i], ctrlLast && i + 1 == clicks.size(), cal);
    }
    return m;
}

} // namespace

TEST(CaptureCalibration, MagnificationTuningAndTheZeroWidthRule) {
    CaptureCalibration cal;
    EXPECT_DOUBLE_EQ(cal.umPerDot, 9.375);
    EXPECT_EQ(clicked(ShapeType::Line, {{10, 10}, {110, 10}}, cal).shapes[0].label, "938 um");
    ASSERT_TRUE(cal.setMagnification(40));
    EXPECT_DOUBLE_EQ(cal.umPerDot, 23.4375);
    EXPECT_EQ(clicked(ShapeType::Line, {{10, 10}, {10, 110}}, cal).shapes[0].label, "2344 um");
    // Magnification 0 changes nothing.
    EXPECT_FALSE(cal.setMagnification(0));
    EXPECT_EQ(cal.magnification, 40);
    EXPECT_DOUBLE_EQ(cal.umPerDot, 23.4375);

    CaptureCalibration zeroWidth;
    zeroWidth.resWidth = 0;
    ASSERT_TRUE(zeroWidth.setMagnification(150));
    EXPECT_DOUBLE_EQ(zeroWidth.umPerDot, 300000 * 0.003125 / 150);
    // A new tuning takes effect only while all three values are non-zero.
    const double before = zeroWidth.umPerDot;
    zeroWidth.setTuning(600000);
    EXPECT_EQ(zeroWidth.tuning, 600000);
    EXPECT_DOUBLE_EQ(zeroWidth.umPerDot, before);
    cal.setTuning(600000);
    EXPECT_DOUBLE_EQ(cal.umPerDot, 600000.0 / 320 / 40);
}

TEST(CaptureCalibration, IniKeysRoundTripAndTheStoredFactorWins) {
    IniFile ini;
    ini.parse("[Capture]\nMAGNIFICATION=250\nRES_WIDTH=640\nTUNING=123456\nUM/DOT=1.5\n");
    CaptureCalibration cal = CaptureCalibration::read(ini);
    EXPECT_EQ(cal.magnification, 250);
    EXPECT_EQ(cal.resWidth, 640);
    EXPECT_EQ(cal.tuning, 123456);
    EXPECT_DOUBLE_EQ(cal.umPerDot, 1.5); // as stored, not recomputed
    IniFile out;
    out.setAutoSave(false);
    cal.umPerDot = 0.1;
    cal.write(out);
    const CaptureCalibration back = CaptureCalibration::read(out);
    EXPECT_EQ(back.magnification, 250);
    EXPECT_DOUBLE_EQ(back.umPerDot, 0.1);
    // Without keys: the defaults, u = 9.375.
    EXPECT_DOUBLE_EQ(CaptureCalibration::read(IniFile()).umPerDot, 9.375);
}

TEST(CaptureCalibration, RoundingAddsAHalfAndTruncates) {
    EXPECT_EQ(roundHalfUp(937.5), 938);
    EXPECT_EQ(roundHalfUp(937.49), 937);
    EXPECT_EQ(roundHalfUp(0), 0);
    EXPECT_EQ(roundHalfUp(std::nan("")), 0);
    EXPECT_GT(roundHalfUp(1e300), int64_t(1) << 62);
}

TEST(MeasureShapes, RightTriangleMeasuresToTheRoundedFoot) {
    const CaptureCalibration cal;
    // Legs of 30 and 40 pixels meet at vertex 1.
    const MeasureSession m = clicked(ShapeType::Triangle, {{10, 10}, {40, 10}, {10, 50}}, cal);
    ASSERT_EQ(m.shapes.size(), 1u);
    const GraphicObjectHeader& t = m.shapes[0];
    EXPECT_FALSE(m.building());
    // The exact foot is (29.2, 24.4); rounded to (29, 24) the height is sqrt(557), not 24.
    EXPECT_EQ(t.foot.x, 29);
    EXPECT_EQ(t.foot.y, 24);
    EXPECT_DOUBLE_EQ(t.height, std::sqrt(557.0));
    EXPECT_EQ(t.label, "H = 221 um, S = 52734" + kUm2); // 600 px x 9.375^2 = 52734.375
    EXPECT_EQ(m.info(), t.label);

    // Vertices 2 and 3 together: the foot is vertex 2.
    const TriangleFigures f = triangleFigures({0, 0}, {3, 4}, {3, 4});
    EXPECT_EQ(f.foot.x, 3);
    EXPECT_EQ(f.foot.y, 4);
    EXPECT_DOUBLE_EQ(f.height, 5);
    EXPECT_EQ(f.area, 0);
}

TEST(MeasureShapes, CirclePolygonLineAndPoints) {
    const CaptureCalibration cal;
    const MeasureSession c = clicked(ShapeType::Circle, {{100, 100}, {200, 100}}, cal);
    EXPECT_EQ(c.shapes[0].radius, 50);
    EXPECT_EQ(c.shapes[0].centre.x, 150);
    EXPECT_EQ(c.shapes[0].label,
              "L = 938 um, S = " + std::to_string(int64_t(3.141592653589793 * 2500 * 9.375 * 9.375 + 0.5)) +
                  kUm2);

    // A 10 x 10 square, closed by a Ctrl click: the last point goes onto the first.
    const MeasureSession p =
        clicked(ShapeType::Polygon, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}, cal, true);
    const GraphicObjectHeader& sq = p.shapes[0];
    ASSERT_EQ(sq.points.size(), 5u);
    EXPECT_TRUE(sq.closed);
    EXPECT_EQ(sq.points.back().x, 0);
    EXPECT_EQ(sq.points.back().y, 0);
    EXPECT_EQ(sq.label, "L = 375 um, S = 8789" + kUm2);
    CaptureDrawing d;
    p.draw(d, 5);
    ASSERT_EQ(d.labels.size(), 1u);
    EXPECT_EQ(d.labels[0].at.y, 10); // at the point before the last

    // A line reads "0 um" at its first click and follows the pointer until the second.
    MeasureSession m;
    m.setType(ShapeType::Line);
    m.press({0, 0}, false, cal);
    EXPECT_EQ(m.info(), "0 um");
    EXPECT_TRUE(m.move({0, 10}, cal));
    EXPECT_EQ(m.info(), "94 um");
    m.press({0, 20}, false, cal);
    EXPECT_EQ(m.info(), "188 um");
    EXPECT_FALSE(m.move({50, 50}, cal)); // fixed
    // Points count themselves; undo takes the last shape back.
    m.setType(ShapeType::Point);
    m.press({5, 5}, false, cal);
    m.press({6, 6}, false, cal);
    EXPECT_EQ(m.info(), "2");
    m.undo();
    EXPECT_EQ(m.info(), "1");
    m.undo();
    EXPECT_EQ(m.info(), "188 um");
    // A new type restarts the clicks of a shape left open.
    m.setType(ShapeType::Triangle);
    m.press({1, 1}, false, cal);
    m.setType(ShapeType::Line);
    m.press({2, 2}, false, cal);
    EXPECT_EQ(m.shapes.size(), 3u);
    EXPECT_EQ(m.shapes.back().type, ShapeType::Line);
}

TEST(CaptureLattice, SizeCorrectionSpreadAndInterpolation) {
    const LatticeSize one = correctLatticeSize(1, 10);
    EXPECT_EQ(one.wales, 2);
    EXPECT_EQ(one.courses, 2);
    EXPECT_TRUE(one.corrected);
    EXPECT_FALSE(correctLatticeSize(10, 10).corrected);
    EXPECT_EQ(correctLatticeSize(100000, 3).wales, kMaxLatticeSide);

    const CaptureLattice l = spreadLattice(10, 10, 440, 240);
    ASSERT_EQ(l.points.size(), 100u);
    EXPECT_EQ(l.at(0, 0).x, 20);
    EXPECT_EQ(l.at(9, 0).x, 9 * 400 / 10 + 20);
    EXPECT_EQ(l.at(3, 7).y, 7 * 200 / 10 + 20);

    // A new size between the old corners: corners stay, inner points are interpolated.
    CaptureLattice sheared = spreadLattice(3, 3, 140, 140);
    sheared.at(2, 2) = {200, 150};
    const CaptureLattice n = interpolateLattice(sheared, 5, 4);
    ASSERT_EQ(n.points.size(), 20u);
    EXPECT_EQ(n.at(0, 0).x, sheared.at(0, 0).x);
    EXPECT_EQ(n.at(4, 3).x, 200);
    EXPECT_EQ(n.at(4, 3).y, 150);
    EXPECT_EQ(n.at(4, 0).x, sheared.at(2, 0).x);
    // Column 2 of 5: top (2*20 + 2*86)/4 = 53, bottom (2*20 + 2*200)/4 = 110; row 1 of 4:
    // (2*53 + 1*110)/3 = 72 (integer division on the way).
    EXPECT_EQ(n.at(2, 1).x, 72);
}

TEST(CaptureLattice, NearestPointAndDragging) {
    CaptureLattice l = spreadLattice(3, 2, 240, 140);
    // Halfway between (0,0) at (20,20) and (1,0) at (86,20): the first column scanned wins.
    const LatticeIndex tie = nearestLatticePoint(l, {53, 20});
    EXPECT_EQ(tie.i, 0);
    EXPECT_EQ(tie.j, 0);
    const LatticeIndex far = nearestLatticePoint(l, {1000, 1000});
    EXPECT_EQ(far.i, 2);
    EXPECT_EQ(far.j, 1);
    EXPECT_FALSE(nearestLatticePoint(CaptureLattice{}, {0, 0}).valid());

    // An inner point moves alone; a corner drags the lattice with it.
    CaptureLattice wide = spreadLattice(4, 3, 440, 340);
    const CaptureLattice before = wide;
    moveLatticePoint(wide, {1, 1}, {500, 500});
    EXPECT_EQ(wide.at(1, 1).x, 500);
    for (size_t k = 0; k < wide.points.size(); ++k)
        if (k != 5) {
            EXPECT_EQ(wide.points[k].x, before.points[k].x);
        }
    moveLatticePoint(wide, {3, 2}, {420, 400});
    EXPECT_EQ(wide.at(3, 2).x, 420);
    EXPECT_EQ(wide.at(3, 1).y, (1 * 20 + 1 * 400) / 2);
    EXPECT_NE(wide.at(1, 1).x, 500); // re-interpolated from the corners
}

TEST(CaptureLattice, TracingSetsTheOverlapAndASecondPressReversesIt) {
    Vel bar;
    bar.resizeCourses(4);
    for (CourseLap& e : bar.laps) e = {1, 0, 0};
    bar.UpdateTurnPoints();
    const CaptureLattice l = spreadLattice(6, 6, 400, 400);
    // Row 0 (top) of 6 over 4 courses is course (6 - 0 - 1) mod 4 = 1; column 1 is position 4.
    ASSERT_TRUE(traceLatticePress(bar, 4, l, {1, 0}));
    EXPECT_EQ(bar.laps[1].first, 5);
    EXPECT_EQ(bar.laps[1].second, 4);
    ASSERT_TRUE(traceLatticePress(bar, 4, l, {1, 0}));
    EXPECT_EQ(bar.laps[1].first, 4);
    EXPECT_EQ(bar.laps[1].second, 5);
    // Turn points follow: course 1 goes 4 -> 5 and course 2 starts at 1, so the turn drops to 4.
    EXPECT_EQ(bar.laps[1].turn, 4);
    EXPECT_FALSE(traceLatticePress(bar, 0, l, {1, 0}));
}

TEST(CaptureLattice, PathJoinsTheLowerPositionsOfNeighbouringCourses) {
    const CaptureLattice l = spreadLattice(4, 3, 440, 340);
    // 1-0 / 1-2 (tricot): lower positions 0 and 1, drawn cyclically over the copy.
    Vel bar;
    bar.resizeCourses(2);
    bar.laps[0] = {1, 0, 0};
    bar.laps[1] = {1, 2, 0};
    std::vector<CourseLap> copy;
    copyLapping(copy, bar, 2);
    ASSERT_EQ(copy.size(), 2u);
    std::vector<CaptureDrawing::Line> path;
    latticePath(l, copy, path);
    ASSERT_EQ(path.size(), 2u);
    // Row i = 0: position 0 -> column 3 at row 2; position 1 -> column 2 at row 1.
    EXPECT_EQ(path[0].a.x, l.at(3, 2).x);
    EXPECT_EQ(path[0].a.y, l.at(3, 2).y);
    EXPECT_EQ(path[0].b.x, l.at(2, 1).x);
    EXPECT_EQ(path[0].b.y, l.at(2, 1).y);
    EXPECT_EQ(path[0].width, 10);
    EXPECT_EQ(path[1].b.x, l.at(3, 0).x);
    // A position outside the lattice draws nothing for that step.
    copy[1] = {9, 8, 8};
    path.clear();
    latticePath(l, copy, path);
    EXPECT_TRUE(path.empty());
    // The copy follows the course count.
    copyLapping(copy, bar, 1);
    EXPECT_EQ(copy.size(), 1u);
}
