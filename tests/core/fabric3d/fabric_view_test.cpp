// The 3D view's camera and tube detail: framing keeps the whole model in sight from every standard
// view, the views look from where a designer expects, and detail falls only as yarns get thin.
#include "core/fabric3d/fabric_view.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kentra;

namespace {

// A flat piece of fabric, wider than tall, 1 mm thick, off the origin.
Bounds piece() {
    Bounds b;
    b.empty = false;
    b.min = {10, -5, -0.5};
    b.max = {50, 15, 0.5};
    return b;
}

TEST(OrbitCamera, EveryStandardViewFramesTheWholeModel) {
    const Bounds b = piece();
    for (double aspect : {0.5, 1.0, 1.6, 3.0})
        for (StandardView v :
             {StandardView::Face, StandardView::Back, StandardView::Side, StandardView::Reset}) {
            SCOPED_TRACE(testing::Message() << "aspect " << aspect << " view " << int(v));
            OrbitCamera c;
            c.frame(b, aspect);
            c.show(v, aspect);
            const Mat4 m = c.projection(aspect) * c.view();
            double widest = 0;
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 p{corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                             corner & 4 ? b.max.z : b.min.z};
                const Vec3 ndc = transformPoint(m, p);
                EXPECT_LE(std::fabs(ndc.x), 1.0);
                EXPECT_LE(std::fabs(ndc.y), 1.0);
                // Between the clipping planes.
                EXPECT_LT(std::fabs(ndc.z), 1.0);
                widest = std::max({widest, std::fabs(ndc.x), std::fabs(ndc.y)});
            }
            // Framed, not lost in the distance.
            EXPECT_GT(widest, 0.8);
        }
}

TEST(OrbitCamera, FaceAndBackLookAtTheirSidesAndTheCameraKeepsItsDistance) {
    OrbitCamera c;
    c.frame(piece(), 1.5);
    c.show(StandardView::Face, 1.5);
    const Vec3 centre = piece().centre();
    EXPECT_GT(c.eye().z, centre.z); // the technical face is +z
    c.show(StandardView::Back, 1.5);
    EXPECT_LT(c.eye().z, centre.z);
    c.show(StandardView::Side, 1.5);
    EXPECT_NEAR(c.eye().z, centre.z, 1e-9);

    // Turning keeps the distance and stops short of the poles, where up would be lost.
    const double d = c.distance;
    c.orbit(1.0, 10.0);
    const Vec3 e = c.eye();
    const double dx = e.x - c.target.x, dy = e.y - c.target.y, dz = e.z - c.target.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), d, 1e-9 * d);
    EXPECT_LT(c.pitch, M_PI / 2);
    const Mat4 v = c.view();
    EXPECT_TRUE(std::isfinite(v(0, 0)) && std::isfinite(v(1, 1)));

    // Zoom is held within reach of the model, and pan moves the target across the screen only.
    c.zoom(1e9);
    EXPECT_GT(c.distance, 0);
    const double close = c.pixelsPerMm(800);
    c.zoom(1e-9);
    EXPECT_LT(c.pixelsPerMm(800), close);
    c.show(StandardView::Face, 1.5);
    const Vec3 before = c.target;
    c.pan(0.5, 0);
    EXPECT_NEAR(c.target.z, before.z, 1e-9);
    EXPECT_NE(c.target.x, before.x);
}

TEST(TubeDetail, FallsOnlyAsYarnsGetThinAndNeverExceedsFull) {
    const TubeDetail full{12, 6};
    TubeDetail last = tubeDetailForView(1000, full);
    EXPECT_EQ(last, full);
    for (double px = 100; px > 0.1; px /= 1.5) {
        const TubeDetail d = tubeDetailForView(px, full);
        EXPECT_LE(d.sides, last.sides);
        EXPECT_LE(d.samplesPerSpan, last.samplesPerSpan);
        EXPECT_GE(d.sides, 3);
        last = d;
    }
    EXPECT_LT(last.sides, full.sides);
    // A model asked for with little detail never gets more.
    EXPECT_EQ(tubeDetailForView(1000, TubeDetail{3, 1}), (TubeDetail{3, 1}));
    EXPECT_EQ(tubeDetailForView(0.5, TubeDetail{3, 1}), (TubeDetail{3, 1}));
}

} // namespace
