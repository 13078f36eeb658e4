#include "core/imaging/cv_shape.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

TEST(CvShape, ScissorsPointCountsAndTeeth) {
    struct Case {
        int w, h, tooth, nv, nh;
    };
    // R = B = size - 1; teeth per side |R - x1 - c| div c.
    for (const Case& c : {Case{65, 65, 3, 20, 20}, Case{65, 65, 2, 20, 20}, Case{65, 40, 4, 8, 15},
                          Case{100, 30, 14, 1, 6}, Case{10, 10, 3, 2, 2}}) {
        const auto pts = scissorsOutline(0, 0, c.w, c.h, c.tooth);
        ASSERT_EQ(int(pts.size()), 2 * (c.nv + c.nh)) << c.w << "x" << c.h << " tooth " << c.tooth;
    }
    // Every point stays inside the control, even ones of a control smaller than a tooth.
    for (int size : {2, 4, 7, 65}) {
        for (const PixelPoint& p : scissorsOutline(0, 0, size, size, 3)) {
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
            EXPECT_LT(p.x, std::max(size, 4));
            EXPECT_LT(p.y, std::max(size, 4));
        }
    }
}

TEST(CvShape, ScissorsAlternateBetweenInnerLineAndEdge) {
    const auto pts = scissorsOutline(0, 0, 65, 65, 3);
    ASSERT_EQ(pts.size(), 80u);
    // Left side going down.
    EXPECT_EQ(pts[0].x, 3);
    EXPECT_EQ(pts[0].y, 3);
    EXPECT_EQ(pts[1].x, 0);
    EXPECT_EQ(pts[1].y, 6);
    EXPECT_EQ(pts[19].y, 60);
    // Bottom side going right: point 20 is even, on the inner line.
    EXPECT_EQ(pts[20].x, 3);
    EXPECT_EQ(pts[20].y, 61);
    EXPECT_EQ(pts[21].y, 64);
    // Right side going up, then top side going left.
    EXPECT_EQ(pts[40].x, 61);
    EXPECT_EQ(pts[40].y, 61);
    EXPECT_EQ(pts[41].x, 64);
    EXPECT_EQ(pts[60].y, 3);
    EXPECT_EQ(pts[61].y, 0);
    EXPECT_EQ(pts[79].x, 4);
}

TEST(CvShape, GeometryKeepsThePenInsideAndCentresSquareKinds) {
    const CvShapeGeometry circle = cvShapeGeometry(cvstCircle, 100, 60, 1);
    EXPECT_EQ(circle.x1, 20);
    EXPECT_EQ(circle.y1, 0);
    EXPECT_EQ(circle.x2 - circle.x1, 60);
    EXPECT_EQ(circle.y2 - circle.y1, 60);

    const CvShapeGeometry rect = cvShapeGeometry(cvstRectangle, 65, 65, 1);
    EXPECT_EQ(rect.x1, 0);
    EXPECT_EQ(rect.x2, 65);
    EXPECT_EQ(rect.corner, 16);

    const CvShapeGeometry thick = cvShapeGeometry(cvstRoundSquare, 80, 40, 4);
    EXPECT_EQ(thick.x1, 2 + (77 - 37) / 2);
    EXPECT_EQ(thick.y1, 2);
    EXPECT_EQ(thick.y2 - thick.y1, 37);
    EXPECT_EQ(thick.corner, 37 / 4);
}

} // namespace
