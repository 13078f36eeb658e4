/*
 * Tests measureLoopDensity, which reads the wale pitch, course pitch and angle of a loop lattice
 * from a picture, against pictures whose true pitches are known. Some pictures come from a
 * simulation run on a design at a chosen zoom, whose pitches follow from the run's repeat size and
 * its wale and course counts. Others come from a drawing of bright elliptic heads on an exact
 * lattice. Helpers then turn, scale, blur and add noise before measuring, and expectDensity holds
 * every case to 2% per pitch and one degree of angle. Further tests cover the lattice from
 * latticeOnLoops, the per-length figures, the NoPattern and TooSmall outcomes, and large 8-bit
 * pictures.
 */
#include "core/capture/loop_density.h"

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/simulation/run_simulation.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace kentra;

namespace {

constexpr double kPi = 3.141592653589793;

// The picture with its loop pitches in pixels. A default Fabric has an empty picture, which marks
// a design that failed to open or simulate and trips the caller's ASSERT_FALSE.
struct Fabric {
    TCorvanBitmap picture;
    double walePitch = 0;
    double coursePitch = 0;
};

// A simulated fabric: the loop pitches follow from the design's densities and the zoom.
Fabric simulatedFabric(const std::string& name, int zoom) {
    Fabric f;
    Document doc;
    doc.startUp(MachineDefaults{});
    // A design that will not open returns the default Fabric, so the caller fails on its empty
    // picture rather than measuring nothing.
    if (!openDesign(test::examplesDir() + "/" + name + ".trc", doc, MachineDefaults{}).ok()) return f;
    // The tenths are zeroed so the pitch depends only on the case's whole zoom.
    doc.simulationData.zoomWhole = zoom;
    doc.simulationData.zoomTenths = 0;
    SimulationContext ctx;
    SimulationOptions opt;
    // A fixed seed gives the same picture on every run, so a failure can be reproduced.
    opt.seed = 3;
    opt.boxWidth = 640;
    opt.boxHeight = 480;
    const SimulationRun run = RunSimulation(doc, opt, f.picture, ctx);
    // Returning {} rather than f drops any partly drawn picture, so a failed run also ends with an
    // empty picture.
    if (run.status != SimulationStatus::Ok) return {};
    // Pitch is pixels per repeat divided by loops per repeat; for example, a repeat 96 pixels wide
    // holding 8 wales gives 12 pixels per wale.
    f.walePitch = double(run.repeatWidth) / run.wales;
    f.coursePitch = double(run.repeatHeight) / run.courses;
    return f;
}

// C++ % keeps the dividend's sign, so x = -1 on a width of 100 stays -1 and one added width maps
// it to 99. The remainder is always above -width, so one add is enough.
uint32_t pixelWrapped(const TCorvanBitmap& p, int x, int y) {
    x %= p.width();
    y %= p.height();
    return p.GetPixel(x < 0 ? x + p.width() : x, y < 0 ? y + p.height() : y);
}

// The picture turned clockwise by angle degrees and scaled about its middle, sampled bilinearly;
// the fabric picture is tiled, so sampling wraps around without seams.
TCorvanBitmap turned(const TCorvanBitmap& src, double angle, double scale, int w, int h) {
    TCorvanBitmap out;
    out.Create(w, h, nullptr, 24);
    const double c = std::cos(angle * kPi / 180), s = std::sin(angle * kPi / 180);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The output pixel's offset from the output middle, divided by scale, so scale 1.3
            // enlarges the source 1.3 times and every pitch grows by that factor.
            const double ox = (x - w / 2.0) / scale, oy = (y - h / 2.0) / scale;
            // The offset is rotated back into source coordinates about the source middle, so each
            // output pixel pulls from the source and leaves no gaps.
            const double sx = c * ox + s * oy + src.width() / 2.0, sy = -s * ox + c * oy + src.height() / 2.0;
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            // The fractional parts weight the four neighbours; for example, sx = 10.25 gives ix =
            // 10 with weights 0.75 on column 10 and 0.25 on column 11.
            const double fx = sx - ix, fy = sy - iy;
            uint32_t v = 0;
            // Each of the three 8-bit channels in the low 24 bits is interpolated on its own and
            // packed back at the same shift.
            for (int ch = 0; ch < 3; ++ch) {
                auto at = [&](int xx, int yy) {
                    return double((pixelWrapped(src, xx, yy) >> (8 * ch)) & 0xFF);
                };
                const double g = (1 - fx) * (1 - fy) * at(ix, iy) + fx * (1 - fy) * at(ix + 1, iy) +
                                 (1 - fx) * fy * at(ix, iy + 1) + fx * fy * at(ix + 1, iy + 1);
                v |= uint32_t(std::lround(g)) << (8 * ch);
            }
            out.SetPixel(x, y, v);
        }
    return out;
}

// A 5 x 5 box blur, then noise of the given standard deviation on every channel.
TCorvanBitmap blurredNoisy(const TCorvanBitmap& src, int blurRadius, double noise) {
    TCorvanBitmap out;
    out.Create(src.width(), src.height(), nullptr, 24);
    // A fixed seed keeps the noise identical from run to run.
    std::mt19937 rng(11);
    // normal_distribution needs a positive deviation, so 1 is put in when noise is 0; the draw is
    // then never used.
    std::normal_distribution<double> n(0, noise > 0 ? noise : 1);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            uint32_t v = 0;
            for (int ch = 0; ch < 3; ++ch) {
                double sum = 0;
                int cnt = 0;
                // A (2r+1) x (2r+1) window that wraps at the edges; radius 2 gives cnt = 25 and
                // radius 0 copies the pixel unchanged.
                for (int ey = -blurRadius; ey <= blurRadius; ++ey)
                    for (int ex = -blurRadius; ex <= blurRadius; ++ex, ++cnt)
                        sum += (pixelWrapped(src, x + ex, y + ey) >> (8 * ch)) & 0xFF;
                const double g = sum / cnt + (noise > 0 ? n(rng) : 0);
                // Noise can push a value outside a byte, so it is clamped to 0..255 before
                // packing.
                v |= uint32_t(std::clamp(std::lround(g), 0L, 255L)) << (8 * ch);
            }
            out.SetPixel(x, y, v);
        }
    return out;
}

// Loops drawn as bright elliptic heads on a dark ground, wale step (pw, 0) and course step
// (0, pc), turned by angle degrees.
TCorvanBitmap syntheticLoops(int w, int h, double pw, double pc, double angle) {
    TCorvanBitmap out;
    out.Create(w, h, nullptr, 24);
    const double c = std::cos(angle * kPi / 180), s = std::sin(angle * kPi / 180);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Into the loop lattice's own frame.
            const double u = c * x + s * y, v = -s * x + c * y;
            // fu and fv give the place inside one lattice cell, from -0.5 to 0.5 and zero at the
            // cell's middle, so every cell draws the same head.
            const double fu = u / pw - std::floor(u / pw) - 0.5, fv = v / pc - std::floor(v / pc) - 0.5;
            // An elliptic distance: the head's half-axes are 0.3 of the wale pitch and 0.4 of the
            // course pitch.
            const double r = std::hypot(fu / 0.3, fv / 0.4);
            // Brightness runs from 240 at a head's middle down toward 40 on the ground; at r = 1
            // it is 40 + 200/e, about 113.
            const double g = 40 + 200 * std::exp(-r * r);
            const uint32_t k = uint32_t(g);
            // The same value in all three channels makes a grey picture.
            out.SetPixel(x, y, k | k << 8 | k << 16);
        }
    return out;
}

// ASSERT_TRUE leaves only this helper. A failed measurement skips the pitch checks, but the
// caller's loop still goes on to the next case.
void expectDensity(const LoopDensity& d, double walePitch, double coursePitch, double angle) {
    ASSERT_TRUE(d.ok());
    EXPECT_NEAR(d.walePitch, walePitch, 0.02 * walePitch);
    EXPECT_NEAR(d.coursePitch, coursePitch, 0.02 * coursePitch);
    EXPECT_NEAR(d.angleDegrees, angle, 1.0);
}

} // namespace

TEST(LoopDensity, SimulatedFabricsTurnedScaledBlurredAndNoisy) {
    struct Case {
        const char* design;
        int zoom;
        double angle, scale;
        int blur;
        double noise;
    };
    // Loops of 11 to 25 pixels, as a microscope shows them.
    const Case cases[] = {
        {"tricot", 8, 0, 1, 0, 0},      {"sharkskin", 10, 0, 1, 0, 0},   {"locknit", 12, 0, 1, 0, 0},
        {"satin_3bar", 12, 0, 1, 0, 0}, {"tricot", 12, 10, 1, 0, 0},     {"tricot", 12, -10, 1, 0, 0},
        {"sharkskin", 8, 7, 1.3, 0, 0}, {"locknit", 12, -4, 0.8, 0, 0},  {"sharkskin", 12, 0, 1, 2, 0},
        {"tricot", 12, 5, 1, 1, 30},    {"sharkskin", 12, -9, 1, 1, 20}, {"satin_3bar", 12, 3, 1.5, 2, 15},
    };
    for (const Case& c : cases) {
        // The trace names the case in every failure message, since all cases share one loop.
        SCOPED_TRACE(std::string(c.design) + " zoom " + std::to_string(c.zoom) + " angle " +
                     std::to_string(c.angle) + " scale " + std::to_string(c.scale) + " blur " +
                     std::to_string(c.blur) + " noise " + std::to_string(c.noise));
        const Fabric f = simulatedFabric(c.design, c.zoom);
        ASSERT_FALSE(f.picture.empty());
        TCorvanBitmap pic = f.picture;
        // Plain cases skip resampling so the simulation picture is measured exactly as drawn;
        // turned ones are cut to 560 x 460 around the middle.
        if (c.angle != 0 || c.scale != 1) pic = turned(pic, c.angle, c.scale, 560, 460);
        if (c.blur || c.noise) pic = blurredNoisy(pic, c.blur, c.noise);
        const LoopDensity d = measureLoopDensity(pic);
        // Scaling the picture multiplies both pitches, and the found angle must equal the turn,
        // because unturned pictures measure 0 degrees.
        expectDensity(d, f.walePitch * c.scale, f.coursePitch * c.scale, c.angle);
    }
}

TEST(LoopDensity, SyntheticLoopsAndTheLatticeOnThem) {
    // A lattice turned by -6 degrees with pitches that are not whole pixels.
    const LoopDensity d = measureLoopDensity(syntheticLoops(400, 300, 13.7, 9.2, -6));
    expectDensity(d, 13.7, 9.2, -6);
    // The lattice covers the picture inside its margin.
    const CaptureLattice l = latticeOnLoops(d, 400, 300);
    ASSERT_FALSE(l.empty());
    // About 400 / 13.7 = 29 wales and 300 / 9.2 = 32 courses fit the picture, so at least 25 of
    // each means the lattice spans most of it.
    EXPECT_GE(l.wales, 25);
    EXPECT_GE(l.courses, 25);
    for (const PixelPoint& p : l.points) {
        // Every point lies at least two pixels inside each edge.
        EXPECT_GE(p.x, 2);
        EXPECT_GE(p.y, 2);
        EXPECT_LE(p.x, 397);
        EXPECT_LE(p.y, 297);
    }
    // Neighbouring points are one wale and one course apart.
    const PixelPoint a = l.at(0, 0), b = l.at(1, 0), c = l.at(0, 1);
    EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 13.7, 1.0);
    EXPECT_NEAR(std::hypot(c.x - a.x, c.y - a.y), 9.2, 1.0);

    // The expected figure is 10000 / (pitch x 10.0), about 73 for a pitch of 13.7, and the
    // tolerance 0.02 x 73 is the same 2% used for pitches.
    const LoopDensityFigures fig = loopDensityFigures(d, 10.0);
    EXPECT_NEAR(fig.walesPerCm, 10000 / (13.7 * 10), 0.02 * 73);
    // Per inch is per centimetre times 2.54, with nothing else changed.
    EXPECT_NEAR(fig.walesPerInch, fig.walesPerCm * 2.54, 1e-9);
}

TEST(LoopDensity, SmallAndFlatLoops) {
    // Loops down to 6 pixels, and loops much wider than they are tall (a course pitch of 8 at
    // wales of 32), straight and turned.
    struct Case {
        double wale, course, angle;
    };
    // Pitches go down to 6 pixels, and the width-to-height ratio reaches 4 to 1 either way.
    const Case cases[] = {{32, 8, 0},    {32, 8, 4}, {6, 6, 0},   {8, 6, 0}, {6, 8, -3},
                          {6.5, 7.2, 8}, {12, 6, 0}, {24, 6, -2}, {6, 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("wale " + std::to_string(c.wale) + " course " + std::to_string(c.course) + " angle " +
                     std::to_string(c.angle));
        expectDensity(measureLoopDensity(syntheticLoops(360, 280, c.wale, c.course, c.angle)), c.wale,
                      c.course, c.angle);
    }
}

TEST(LoopDensity, NoPatternWithoutPeriodicStructure) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255);
    TCorvanBitmap noise;
    noise.Create(300, 260, nullptr, 24);
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 300; ++x) noise.SetPixel(x, y, uint32_t(byte(rng)) * 0x010101u);
    TCorvanBitmap gradient, flat, stripes, blobs;
    gradient.Create(300, 260, nullptr, 24);
    flat.Create(300, 260, nullptr, 24);
    stripes.Create(300, 260, nullptr, 24);
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 300; ++x) {
            gradient.SetPixel(x, y, uint32_t(x * 255 / 300) * 0x010101u);
            flat.SetPixel(x, y, 0x808080);
            // Stripes 6 pixels wide repeat along x only, so they have no two-dimensional lattice
            // and must not count as loops.
            stripes.SetPixel(x, y, (x / 6) % 2 ? 0xFFFFFF : 0);
        }
    // Smooth random texture: noise blurred over a few pixels.
    blobs = blurredNoisy(noise, 3, 0);
    // Each picture must give NoPattern, and the lattice built from that result must be empty.
    for (const TCorvanBitmap* p : {&noise, &gradient, &flat, &stripes, &blobs}) {
        SCOPED_TRACE(p == &noise      ? "noise"
                     : p == &gradient ? "gradient"
                     : p == &flat     ? "flat"
                     : p == &stripes  ? "stripes"
                                      : "blobs");
        const LoopDensity d = measureLoopDensity(*p);
        EXPECT_EQ(d.status, LoopDensityStatus::NoPattern);
        EXPECT_TRUE(latticeOnLoops(d, 300, 260).empty());
    }
    TCorvanBitmap tiny;
    tiny.Create(10, 10, nullptr, 24);
    // A 10 x 10 picture and an empty bitmap both give TooSmall instead of NoPattern.
    EXPECT_EQ(measureLoopDensity(tiny).status, LoopDensityStatus::TooSmall);
    EXPECT_EQ(measureLoopDensity(TCorvanBitmap{}).status, LoopDensityStatus::TooSmall);
}

TEST(LoopDensity, LargePicturesAreMeasuredOnTheirMiddle) {
    // An 8-bit picture larger than the measured part.
    const TCorvanBitmap rgb = syntheticLoops(1500, 1200, 21.0, 17.5, 3);
    TCorvanBitmap grey;
    // An 8-bit copy of the low channel, written as palette indices, so the measurement must also
    // read indexed pictures.
    grey.Create(rgb.width(), rgb.height(), nullptr, 8);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            grey.SetPixel(x, y, PaletteIndex(int(rgb.GetPixel(x, y) & 0xFF)));
    // The second argument limits the measured part to 512 pixels around the middle of the 1500 x
    // 1200 picture.
    const LoopDensity d = measureLoopDensity(grey, 512);
    expectDensity(d, 21.0, 17.5, 3);
    // The origin is a place in the whole picture, inside the measured middle.
    EXPECT_GT(d.origin.x, (1500 - 512) / 2 - 1);
    EXPECT_LT(d.origin.x, (1500 + 512) / 2);
}
