/*
 * Applies the finishing treatment to a simulation in two stages. treatmentPrePass runs on the yarn
 * grid in front view with shearing and turns off the links of flagged bars at nodes whose top bar
 * is treated. treatmentImagePass works on one repeat tile of the rendered picture. It marks the
 * active nodes and their treated state, builds one mesh quad per cell, and then either repaints
 * pixels with jittered colours of treated yarns drawn at random (shearing) or scales pixels by a
 * lit, smoothed height field (loop raising). The tile is then copied over the whole picture.
 */
#include "core/bar_setup/treatment_pass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "core/bar_setup/treatment.h"
#include "core/imaging/clamp_byte.h"
#include "core/simulation/band_pool.h"
#include "core/simulation/tricot.h"
#include "core/yarn/yarn.h"

namespace kentra {

bool topTreatedBarPasses(const TreatmentSettings& t, const Octopus& node, int course) {
    // top starts at 0, so bar-0 links never decide; a node with only bar-0 links gives false.
    int top = 0;
    for (const YarnLink& l : node.yarnLinks)
        if (l.bar > top) top = l.bar;
    return top > 0 && t.treated(course, top);
}

int treatmentPrePass(const TreatmentSettings& t, Tricot& grid, bool backView) {
    // Returns 0 and leaves the grid as it is in back view, for any method but Shearing, or without
    // records.
    if (backView || t.method != TreatmentSettings::Shearing || t.records.empty()) return 0;
    int disabled = 0;
    for (int c = 0; c < grid.courses; ++c)
        for (int w = 0; w < grid.wales; ++w) {
            Octopus& n = grid.nodeAt(w, c);
            if (!n.active || !topTreatedBarPasses(t, n, c)) continue;
            for (YarnLink& l : n.yarnLinks)
                if (t.treated(c, l.bar) && l.kind != LinkKind::Off) {
                    l.kind = LinkKind::Off;
                    ++disabled;
                }
        }
    return disabled;
}

bool treatmentImagePass(const TreatmentSettings& t, const Tricot& grid, bool backView, TCorvanBitmap& image,
                        int W, int H, SimRandom& random, const SimProgress* progress,
                        TreatmentScratch* scratch, BandPool* pool) {
    const TreatmentSettings::Method method = t.method;
    // Back view or method None: nothing to do, and the result is true.
    if (backView || (method != TreatmentSettings::Shearing && method != TreatmentSettings::LoopRaising))
        return true;
    const int wales = grid.wales, courses = grid.courses;
    // A repeat one needle wide (full-set threading) or one course high is still a fabric to treat:
    // its cells wrap onto themselves and the last wale's corners reach one repeat further.
    if (wales < 1 || courses < 1) return true;
    PercentReporter report(progress);
    TreatmentScratch own;
    TreatmentScratch& s = scratch ? *scratch : own;
    // The first tile is treated in place and then copied over the others; a picture smaller
    // than one repeat goes through a copy.
    const bool direct = !image.empty() && image.bits() == 24 && image.width() >= W && image.height() >= H;
    if (W < 1 || H < 1 || (!direct && !copyFirstRepeat(image, s.work, W, H))) {
        report(100);
        return false;
    }
    const RepeatView work = direct ? RepeatView::of(image, W, H) : RepeatView::of(s.work, W, H);
    const bool shearing = method == TreatmentSettings::Shearing;
    const size_t n = size_t(wales) * size_t(courses);
    auto idx = [&](int w, int c) { return size_t(c) * size_t(wales) + size_t(w); };

    // present lives in the scratch so later runs can reuse its buffer; the treated flags are
    // local.
    s.present.assign(n, 0);
    std::vector<uint8_t> treated(n, 0);
    // Per-bar yarn pointers are only needed to pick shearing colours.
    std::vector<std::array<const Yarn*, 6>> yarns(shearing ? n : 0);
    const bool anyRecords = !t.records.empty();
    for (int c = 0; c < courses; ++c)
        for (int w = 0; w < wales; ++w) {
            const Octopus& node = grid.nodeAt(w, c);
            // Without records, every cell stays absent and untreated.
            if (!anyRecords || !node.active) continue;
            const size_t i = idx(w, c);
            s.present[i] = 1;
            treated[i] = topTreatedBarPasses(t, node, c) ? 1 : 0;
            if (shearing) {
                yarns[i].fill(nullptr);
                for (const YarnLink& l : node.yarnLinks)
                    if (l.bar >= 0 && l.bar < 6 && t.treated(c, l.bar)) yarns[i][size_t(l.bar)] = l.yarn;
            }
        }
    if (!shearing) {
        // Floats are not raised: clear the courses a float passes over, after every flag is known.
        for (int c = 0; c < courses; ++c)
            for (int w = 0; w < wales; ++w) {
                const Octopus& node = grid.nodeAt(w, c);
                if (!s.present[idx(w, c)]) continue;
                // Clears the treated flag from course c up to, but not including, farCourse,
                // limited to one repeat and wrapped. With 10 courses, c 8 and farCourse 12,
                // courses 8, 9, 0 and 1 are cleared.
                auto clearUpTo = [&](int farCourse) {
                    for (int64_t k = c; k < farCourse && k < int64_t(c) + courses; ++k)
                        treated[idx(w, int(floorMod(k, courses)))] = 0;
                };
                for (const YarnLink& l : node.yarnLinks)
                    if (isLastBarFloat(l.kind)) clearUpTo(l.course);
                for (const InlayLink& l : node.inlayLinks)
                    if (isLastBarFloat(l.kind)) clearUpTo(l.course);
            }
    }
    buildMeshQuads(grid, s.present, W, H, s.quads);

    std::vector<double> shade;
    if (!shearing) {
        std::vector<double> h(n, 0.0);
        for (size_t i = 0; i < n; ++i)
            h[i] = ((s.present[i] && treated[i]) ? 2.0 : 0.0) + (0.1 - 0.02 * (random.next() % 10));
        // Sixteen random passes per cell, each pulling one cell 5% toward the mean of its wrapped
        // 3x3 neighbourhood.
        for (int64_t k = 0; k < int64_t(16) * wales * courses; ++k) {
            const int w = random.next() % wales;
            const int c = random.next() % courses;
            double sum = 0;
            for (int dc = -1; dc <= 1; ++dc)
                for (int dw = -1; dw <= 1; ++dw)
                    sum += h[idx((w + dw + wales) % wales, (c + dc + courses) % courses)];
            h[idx(w, c)] = 0.95 * h[idx(w, c)] + 0.05 * (sum / 9);
        }
        // The light direction is (-5, 10, 30), normalised.
        const double ll = std::sqrt(5.0 * 5 + 10 * 10 + 30 * 30);
        const double lx = -5 / ll, ly = 10 / ll, lz = 30 / ll;
        shade.assign(n, 0.0);
        for (int c = 0; c < courses; ++c)
            for (int w = 0; w < wales; ++w) {
                const double hh = h[idx(w, c)];
                const double a = h[idx((w + 1) % wales, c)] - hh;
                const double b = h[idx(w, (c + 1) % courses)] - hh;
                const double nl = std::sqrt(a * a + b * b + 1);
                // a and b are wrapped forward differences; tt is the cosine between the surface
                // normal (-a, -b, 1)/nl and the light.
                const double tt = lx * (-a / nl) + ly * (-b / nl) + lz * (1 / nl);
                // A flat untreated cell (h 0, tt about 0.937) gives about 1.0, leaving the pixel
                // unchanged; a flat treated cell (h 2) gives about 1.4. Cells facing away from the
                // light go black.
                shade[idx(w, c)] = tt > 0 ? 0.2 * hh - 0.4 + 1.5 * tt : 0.0;
            }
    }

    const double wp = grid.walePitch, cp = grid.coursePitch;
    // One cell's pixels; visit(x, y) over the cell's pixels in turn.
    auto cellPixels = [&](int w, int c, auto&& visit) {
        const MeshQuad& q = s.quads[idx(w, c)];
        // Corner neighbours wrap, so the last wale and course reach back to the first.
        const int w1 = (w + 1) % wales, c1 = (c + 1) % courses;
        const size_t cells[4] = {idx(w, c), idx(w1, c), idx(w, c1), idx(w1, c1)};
        visit(q, [&, cells](int x, int y) {
            int xm = x % W, ym = y % H;
            if (xm < 0) xm += W;
            if (ym < 0) ym += H;
            // Rows run bottom-up, and in front view the columns are mirrored.
            uint8_t* px = work.row(H - 1 - ym) + 3 * size_t(backView ? xm : W - 1 - xm);
            const double dB = q.bottom.distance(x, y), dT = q.top.distance(x, y);
            const double dL = q.left.distance(x, y), dR = q.rightEdge.distance(x, y);
            double u = 0, v = 0;
            if (dL + dR != 0 && dB + dT != 0) {
                // u and v are the pixel's position within the cell, in pitch units, from its
                // distances to opposite edges; if either pair of distances sums to zero, both stay
                // 0.
                u = std::trunc(dL * wp / (dL + dR));
                v = std::trunc(dB * cp / (dB + dT));
            }
            if (shearing) {
                // Squared bilinear area weights favour the nearest corner.
                const double a0 = (wp - u) * (cp - v), a1 = (cp - v) * u, a2 = (wp - u) * v, a3 = u * v;
                double wt[4] = {a0 * a0, a1 * a1, a2 * a2, a3 * a3};
                int count = 0;
                double sum = 0;
                for (int i = 0; i < 4; ++i) {
                    if (!treated[cells[i]])
                        wt[i] = 0;
                    else
                        ++count;
                    sum += wt[i];
                }
                // A pixel with no treated corner is left as it is.
                if (count == 0 || !(sum > 0)) return;
                for (double& x0 : wt) x0 /= sum;
                const double k = 0.1 * count + 0.55;
                // r reaches up to 0.99/k, so the draw can miss. With one treated corner (k 0.65),
                // r < 1 for 65 of the 100 values; with four (k 0.95), for 95.
                const double r = (random.next() % 100) * 0.01 / k;
                int chosen = -1;
                double cumulative = 0;
                for (int i = 0; i < 4 && chosen < 0; ++i) {
                    cumulative += wt[i];
                    if (r < cumulative) chosen = i;
                }
                if (chosen < 0 || !treated[cells[chosen]]) return;
                const auto& ys = yarns[cells[chosen]];
                bool any = false;
                for (const Yarn* yy : ys) any = any || yy;
                if (!any) return;
                const Yarn* yarn = nullptr;
                while (!yarn) yarn = ys[size_t(random.next() % 6)];
                // Adds the same jitter, -32..31, to all three channels before clamping.
                const int j = random.next() % 64 - 32;
                px[0] = clampByte(double(((yarn->color >> 16) & 0xFF) + j));
                px[1] = clampByte(double(((yarn->color >> 8) & 0xFF) + j));
                px[2] = clampByte(double((yarn->color & 0xFF) + j));
            } else {
                // Interpolates the four corner shades bilinearly at the pixel's fractional
                // position.
                const double fx = u / wp, fy = v / cp;
                const double sv = ((1 - fx) * shade[cells[0]] + fx * shade[cells[1]]) * (1 - fy) +
                                  ((1 - fx) * shade[cells[2]] + fx * shade[cells[3]]) * fy;
                px[0] = clampByte(std::trunc(px[0] * sv));
                px[1] = clampByte(std::trunc(px[1] * sv));
                px[2] = clampByte(std::trunc(px[2] * sv));
            }
        });
    };
    if (shearing) {
        // Every pixel draws from the one generator in turn: one thread, cell after cell.
        for (int w = 0; w < wales; ++w) {
            // Progress and cancellation are checked once per wale column; a cancel leaves the tile
            // partly treated.
            report(w * 100 / wales);
            if (report.cancelled()) return false;
            for (int c = 0; c < courses; ++c) {
                if (!s.quads[idx(w, c)].drawable()) continue;
                cellPixels(w, c, [](const MeshQuad& q, auto&& fn) { forEachQuadPixel(q, false, fn); });
            }
        }
        // In direct mode, the treated first tile is copied over the rest of the picture.
        if (direct) tileRowsInPlace(image, W, H, 0, H);
    } else {
        // Loop raising draws nothing at random: bands of rows, each shading the pixels it owns
        // cell after cell in the same order as one pass would.
        QuadBands& qb = s.quadBands;
        // The number of band rows comes from the tile size and the thread count, which is 1
        // without a pool.
        bandQuads(s.quads, wales, false, H, bandRowsFor(W, H, pool ? pool->threads() : 1), qb);
        auto shadeBand = [&](int b) {
            for (uint32_t k = qb.first[size_t(b)]; k < qb.first[size_t(b) + 1]; ++k) {
                const uint32_t index = qb.quads[k];
                cellPixels(
                    int(index % uint32_t(wales)), int(index / uint32_t(wales)),
                    [&](const MeshQuad& q, auto&& fn) { forEachQuadPixelInBand(q, false, qb, b, fn); });
            }
        };
        if (!shadeQuadBands(qb, pool, report, shadeBand, direct ? &image : nullptr, W)) return false;
    }
    // In copy mode, the treated work tile is tiled over the picture.
    if (!direct) tileRepeat(s.work, image, pool);
    report(100);
    return true;
}

} // namespace kentra
