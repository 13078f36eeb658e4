#include "core/fabric3d/fabric_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/bar_setup/run_in.h"
#include "core/document/bar_naming.h"
#include "core/document/document.h"
#include "core/simulation/consumption.h"
#include "core/simulation/tricot.h"
#include "core/yarn/yarn.h"

namespace kentra {

namespace {

constexpr double kDenierDiameterK = 2023.0; // mm per inch over this, times sqrt(denier)
constexpr int64_t kMaxControls = int64_t(1) << 24;

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(double s, Vec3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double norm(Vec3 a) {
    return std::sqrt(dot(a, a));
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 unit(Vec3 a) {
    const double n = norm(a);
    return n > 0 ? (1.0 / n) * a : Vec3{0, 0, 1};
}

struct Lap {
    int64_t first = 0;
    int64_t second = 0;
    bool overlap() const { return first != second; }
};

// The layers of one design, front to back: loop legs; then, below the heads, laid-in yarn and
// underlaps.
struct Layers {
    double gap = 0.0;              // mm: the thickest knitting yarn's diameter
    std::array<double, 6> half{};  // half the layer each bar's yarn takes
    std::array<double, 6> depth{}; // centre depth of each bar's laid-in yarn or underlaps
    std::array<double, 6> reach{}; // needles each bar's underlaps cross per course, on average
    double inlayDepth(int bar) const { return depth[size_t(bar)]; }
    double underlapDepth(int bar) const { return depth[size_t(bar)]; }
};

struct BarInput {
    int index = 0;
    const Vel* bar = nullptr;
    int64_t shift = 0;
    bool loops = false;
    bool underlaps = false; // some course is reached by an underlap or laid in
};

Lap lapOf(const Vel& bar, int64_t courses, int64_t j) {
    const CourseLap& l = bar.laps[size_t(floorMod(floorMod(j, courses), int64_t(bar.laps.size())))];
    return Lap{std::clamp<int64_t>(l.first, -Tricot::kLapLimit, Tricot::kLapLimit),
               std::clamp<int64_t>(l.second, -Tricot::kLapLimit, Tricot::kLapLimit)};
}

// The needles an overlap's loops start and end at, relative to the bar's position.
void overlapNeedles(const Lap& t, int64_t& A, int64_t& B) {
    A = t.second < t.first ? t.first - 1 : t.first;
    B = A < t.second ? t.second - 1 : t.second;
}

// Whether course j's loop hangs straight on the previous course's loop in the same wale (a chain,
// as in a pillar): no underlap leads into it.
bool chainsInto(const Vel& bar, int64_t courses, int64_t j) {
    const Lap prev = lapOf(bar, courses, j - 1), t = lapOf(bar, courses, j);
    if (!prev.overlap() || !t.overlap()) return false;
    int64_t pa = 0, pb = 0, a = 0, b = 0;
    overlapNeedles(prev, pa, pb);
    overlapNeedles(t, a, b);
    return pb == a;
}

// Which bars form a loop at the node (always including this bar).
uint8_t loopBars(const Octopus& node, int bar) {
    uint8_t seen = uint8_t(1u << bar);
    for (const LoopRecord& l : node.loops)
        if (l.bar >= 0 && l.bar < 6) seen |= uint8_t(1u << l.bar);
    return seen;
}

class PathBuilder {
public:
    PathBuilder(const Tricot& grid, const Layers& layers, const LoopGeometry& g)
        : grid_(grid), layers_(layers), g_(g) {}

    // Appends the controls of course j of the end at needle w.
    void course(const BarInput& in, int64_t w, int64_t j, bool elastic, std::vector<Vec3>& out) const {
        const int64_t C = grid_.courses;
        const Lap t = lapOf(*in.bar, C, j);
        if (!t.overlap()) {
            // Laid in at the gap of the lap's point. The relaxation may pull a needle's loops far
            // over (a lightly held wale by as much as a whole wale); the laid-in yarn is held by the
            // sinker between the needles, so it keeps to the needle grid's gap.
            const int64_t f = t.first + w + in.shift;
            double x = (double(f) - 0.5) * grid_.walePitch;
            const double y = double(j) * grid_.coursePitch;
            {
                // Held by the loops around it, a laid-in yarn turns inside its outermost gaps;
                // an elastic one under tension runs straighter still.
                const Lap p = lapOf(*in.bar, C, j - 1), n = lapOf(*in.bar, C, j + 1);
                const double xp = double(p.first + w + in.shift), xn = double(n.first + w + in.shift);
                const double pull = (0.5 * (xp + xn) - double(f)) * grid_.walePitch;
                const double inset = g_.inlayInset * grid_.walePitch;
                x += elastic ? g_.elasticStraightening * pull : std::clamp(pull, -inset, inset);
            }
            const double z = in.loops ? layers_.underlapDepth(in.index) : layers_.inlayDepth(in.index);
            out.push_back({x, y - g_.footDrop * layers_.gap, z});
            return;
        }
        int64_t A = 0, B = 0;
        overlapNeedles(t, A, B);
        A += w + in.shift;
        B += w + in.shift;
        const int64_t dir = t.second > t.first ? 1 : -1;
        const int64_t steps = std::min<int64_t>(std::llabs(B - A), Tricot::kMaxOverlapWalk);
        for (int64_t i = 0; i <= steps; ++i) {
            const int64_t X = i == steps ? B : A + dir * i;
            std::array<Vec3, 7> l;
            loop(in, X, j, double(dir), elastic, l);
            // The underlap into a course's first loop sinks to its own depth on the way.
            // A chain's yarn stays in its wale and crosses no other loop.
            if (i == 0 && !out.empty()) {
                const double z = chainsInto(*in.bar, C, j) ? 0.5 * (out.back().z + l[0].z)
                                                           : layers_.underlapDepth(in.index);
                out.push_back({0.5 * (out.back().x + l[0].x), 0.5 * (out.back().y + l[0].y), z});
            }
            out.insert(out.end(), l.begin(), l.end());
        }
    }

private:
    // Where the relaxation left a node; a node no yarn touched stays on its grid point.
    SimPoint at(int64_t wale, int64_t course) const {
        if (grid_.nodeAt(wale, course).active) return grid_.position(wale, course);
        return {double(wale) * grid_.walePitch, double(course) * grid_.coursePitch};
    }

    void loop(const BarInput& in, int64_t X, int64_t j, double dir, bool elastic,
              std::array<Vec3, 7>& out) const {
        const SimPoint p = at(X, j);
        const double P = grid_.coursePitch;
        const size_t me = size_t(in.index);
        // Every loop is drawn to the size of its own yarn: a fine yarn plated with a coarse one
        // makes a small loop, not one as wide.
        const double s = 2 * layers_.half[me] / g_.stackGap;
        // Plated loops of several bars at one needle: their legs lie side by side in one layer,
        // the front bar's outermost, each bar's as far out as the layers of the bars behind it.
        // Their heads lie behind all legs of the next course, one behind the other: the loop whose
        // underlaps run furthest is pulled furthest back, so its head lies outermost (deepest; of
        // equal ones the front bar's). No yarn climbs over the whole stack between its legs and
        // its head.
        const uint8_t bars = loopBars(grid_.nodeAt(X, j), in.index);
        double beside = 0, ahead = 0, legLayer = 0;
        for (int k = 0; k < 6; ++k) {
            if (!(bars & (1u << k))) continue;
            const size_t kk = size_t(k);
            legLayer = std::max(legLayer, layers_.half[kk]);
            if (k == in.index) continue;
            if (k < in.index) beside += 2 * layers_.half[kk];
            if (layers_.reach[kk] < layers_.reach[me] ||
                (layers_.reach[kk] == layers_.reach[me] && k < in.index))
                ahead += 2 * layers_.half[kk];
        }
        const double a = g_.legHalfWidth * s + g_.plateSpread * beside;
        const double b = g_.legHalfWidth * s + g_.headWidth * s;
        const double zL = legLayer;
        const double zH = -ahead - layers_.half[me];
        const double in_ = -dir, out_ = dir;
        const double lean = elastic ? g_.elasticLean : 1.0;
        // Heights from the course line: the legs pass in front of the previous head at yLow; this
        // head reaches over the next course's crossing by headRise.
        const double yLow = p.y + g_.legLow * s;
        const double yShoulder = p.y + P + (g_.legLow - g_.shoulderDrop) * s;
        const double yTop = p.y + P + (g_.legLow + g_.headRise) * s;
        const double yFoot = p.y - g_.footDrop * s;
        // The feet lie below the previous course's heads, between the legs' and the head's depth.
        const double zF = zH + g_.footLift * (zL - zH);
        out = {Vec3{p.x + in_ * a, yFoot, zF},
               Vec3{p.x + in_ * a, yLow, zL},
               Vec3{p.x + in_ * b * lean, yShoulder, zH},
               Vec3{p.x, yTop, zH},
               Vec3{p.x + out_ * b * lean, yShoulder, zH},
               Vec3{p.x + out_ * a, yLow, zL},
               Vec3{p.x + out_ * a, yFoot, zF}};
    }

    const Tricot& grid_;
    const Layers& layers_;
    const LoopGeometry& g_;
};

int64_t controlsPerRepeat(const Vel& bar, int64_t courses) {
    int64_t n = 0;
    for (int64_t j = 0; j < courses; ++j) {
        const Lap t = lapOf(bar, courses, j);
        if (!t.overlap()) {
            n += 1;
            continue;
        }
        int64_t A = 0, B = 0;
        overlapNeedles(t, A, B);
        n += 1 + 7 * (std::min<int64_t>(std::llabs(B - A), Tricot::kMaxOverlapWalk) + 1);
    }
    return n;
}

struct Prepared {
    VelLayer layer;
    Tricot grid;
    Layers layers;
    std::vector<BarInput> bars;
    double maxDiameter = 0.0;
};

bool elasticYarn(const Yarn& y) {
    return y.material == kMaterialSpandex;
}

ModelResult prepare(const Document& doc, const ModelOptions& o, Prepared& p, int64_t& controlsBound) {
    ModelResult r;
    const MainData& m = doc.mainData;
    if (m.gauge <= 0 || !(m.cpc > 0) || !std::isfinite(m.cpc) || m.courseCount < 1 || o.tilesAcross < 1 ||
        o.tilesDown < 1 || o.tilesAcross > 1000 || o.tilesDown > 1000 || o.tubeSides < 3 ||
        o.tubeSides > 64 || o.samplesPerSpan < 1 || o.samplesPerSpan > 64 || !(o.thicknessScale > 0) ||
        o.thicknessScale > 100) {
        r.status = ModelStatus::InvalidSettings;
        r.message = "the machine settings or the model options are out of range";
        return r;
    }
    p.layer = *doc.velLayer;
    const int wales = p.layer.repeatWidth();
    const int courses = m.courseCount;
    if (!Tricot::sizeAllowed(wales, courses)) {
        r.status = ModelStatus::TooLarge;
        r.message = "the repeat of " + std::to_string(wales) + " x " + std::to_string(courses) +
                    " is too large for a 3D model";
        return r;
    }
    // Refused before anything large is made: the controls and the tube vertices they lead to.
    double controls = 0, vertices = 0;
    const int barCount = std::min<int>(int(p.layer.bars.size()), 6);
    for (int k = 0; k < barCount; ++k) {
        Vel& bar = p.layer.bars[size_t(k)];
        bar.expandThreading();
        if (bar.needleCells.empty() || bar.laps.empty()) continue;
        int64_t ends = 0;
        for (int64_t w = 0; w < wales; ++w) {
            const NeedleCell& c = bar.needleCells[size_t(w % int64_t(bar.needleCells.size()))];
            if (!c.threaded || c.yarnIndex < 0 || c.yarnIndex >= int(p.layer.yarns.size())) continue;
            ++ends;
            p.maxDiameter = std::max(p.maxDiameter, yarnDiameterMm(p.layer.yarns[size_t(c.yarnIndex)]));
        }
        if (ends == 0) continue;
        BarInput in;
        in.index = k;
        in.bar = &bar;
        in.shift = std::clamp<int64_t>(bar.threadingStart, -Tricot::kLapLimit, Tricot::kLapLimit);
        double reach = 0;
        for (int64_t j = 0; j < courses; ++j) {
            const Lap t = lapOf(bar, courses, j), n = lapOf(bar, courses, j + 1);
            reach += std::fabs(double(n.first + n.second - t.first - t.second)) / 2;
            if (t.overlap()) in.loops = true;
            if (!chainsInto(bar, courses, j)) in.underlaps = true;
        }
        p.layers.reach[size_t(k)] = reach / double(courses);
        p.bars.push_back(in);
        // Drawn controls of one end, and the two steering courses around them.
        const double perRepeat = double(controlsPerRepeat(bar, courses));
        const double drawn = perRepeat * o.tilesDown;
        const double endsAll = double(ends) * o.tilesAcross;
        controls += std::min(4.0 * kMaxControls, (drawn + 2 * perRepeat) * endsAll);
        vertices += (drawn * o.samplesPerSpan + 1) * (o.tubeSides + 1) * endsAll;
    }
    controlsBound = int64_t(controls);
    if (p.bars.empty()) {
        r.status = ModelStatus::NoYarn;
        r.message = "no guide bar carries a threaded yarn";
        return r;
    }
    if (controls > double(kMaxControls) || vertices > double(o.maxVertices)) {
        r.status = ModelStatus::TooLarge;
        r.message = "the 3D model would need about " + std::to_string(int64_t(std::min(vertices, 9e18))) +
                    " vertices, more than the limit of " + std::to_string(o.maxVertices) +
                    "; use fewer tiles or a smaller repeat";
        return r;
    }

    p.grid.reset(wales, courses, 25.4 / m.gauge, 10.0 / m.cpc);
    InlayMemory memory;
    if (!p.grid.buildLinks(p.layer, doc.guideBarData.brightnessByRunIn, memory, o.progress)) {
        const bool cancelled = o.progress && o.progress->cancelled();
        r.status = cancelled ? ModelStatus::Cancelled : ModelStatus::TooLarge;
        r.message = cancelled ? "cancelled" : "the lapping makes more yarn links than a 3D model can hold";
        return r;
    }
    if (!p.grid.relax(true, false, o.progress, doc.guideBarData.noTension)) {
        r.status = ModelStatus::Cancelled;
        r.message = "cancelled";
        return r;
    }
    // Loop legs lie in front of z = 0 and heads behind it. The underlaps leave the loops' feet
    // below the heads, so they and the laid-in yarn need not pass behind the heads: right behind
    // the legs lie the laid-in bars, then the underlaps of the knitting bars, back bar nearest,
    // each layer as deep as its yarn.
    std::array<double, 6> radius{};
    double loopDiameter = 0;
    for (const BarInput& in : p.bars) {
        const Vel& bar = *in.bar;
        for (const NeedleCell& c : bar.needleCells) {
            if (!c.threaded || c.yarnIndex < 0 || c.yarnIndex >= int(p.layer.yarns.size())) continue;
            const Yarn& y = p.layer.yarns[size_t(c.yarnIndex)];
            const double d =
                yarnDiameterMm(y) * o.thicknessScale * (elasticYarn(y) ? o.geometry.elasticThinning : 1.0);
            radius[size_t(in.index)] = std::max(radius[size_t(in.index)], 0.5 * d);
            if (in.loops) loopDiameter = std::max(loopDiameter, d);
        }
    }
    p.layers.gap = loopDiameter;
    for (const BarInput& in : p.bars)
        p.layers.half[size_t(in.index)] = o.geometry.stackGap * radius[size_t(in.index)];
    double z = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const BarInput& in : p.bars) {
            if (in.loops != (pass == 1)) continue;
            // A bar that only knits chains (a pillar) has no underlap to lay on the back.
            if (!in.underlaps) {
                p.layers.depth[size_t(in.index)] = z;
                continue;
            }
            const double r = o.geometry.stackGap * radius[size_t(in.index)];
            p.layers.depth[size_t(in.index)] = z - r;
            z -= 2 * r;
        }
    return r;
}

void buildPaths(const Prepared& p, const ModelOptions& o, int64_t firstCourse, int64_t endCourse,
                std::vector<YarnPath>& paths) {
    const int64_t W = p.grid.wales;
    for (const BarInput& in : p.bars) {
        const Vel& bar = *in.bar;
        for (int64_t w = 0; w < W * o.tilesAcross; ++w) {
            const NeedleCell& c = bar.needleCells[size_t(w % int64_t(bar.needleCells.size()))];
            if (!c.threaded || c.yarnIndex < 0 || c.yarnIndex >= int(p.layer.yarns.size())) continue;
            const Yarn& yarn = p.layer.yarns[size_t(c.yarnIndex)];
            YarnPath path;
            path.bar = in.index;
            path.yarnIndex = c.yarnIndex;
            path.needle = int(w);
            path.elastic = elasticYarn(yarn);
            const double d = yarnDiameterMm(yarn) * o.thicknessScale;
            path.radius = 0.5 * d * (path.elastic ? o.geometry.elasticThinning : 1.0);
            const PathBuilder builder(p.grid, p.layers, o.geometry);
            // One course before and after steer the ends of the curve.
            for (int64_t j = firstCourse - 1; j <= endCourse; ++j) {
                if (j == firstCourse) path.firstControl = path.controls.size();
                if (j >= firstCourse && j <= firstCourse + p.grid.courses)
                    path.courseStarts.push_back(path.controls.size());
                if (j == endCourse) path.lastControl = path.controls.size();
                builder.course(in, w, j, path.elastic, path.controls);
            }
            paths.push_back(std::move(path));
        }
    }
}

// Centripetal Catmull-Rom point between p1 and p2 at u in 0..1.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, double u) {
    auto knot = [](Vec3 a, Vec3 b) { return std::max(std::sqrt(norm(b - a)), 1e-9); };
    const double t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
    const double t = t1 + u * (t2 - t1);
    const Vec3 a1 = ((t1 - t) / (t1 - t0)) * p0 + ((t - t0) / (t1 - t0)) * p1;
    const Vec3 a2 = ((t2 - t) / (t2 - t1)) * p1 + ((t - t1) / (t2 - t1)) * p2;
    const Vec3 a3 = ((t3 - t) / (t3 - t2)) * p2 + ((t - t2) / (t3 - t2)) * p3;
    const Vec3 b1 = ((t2 - t) / (t2 - t0)) * a1 + ((t - t0) / (t2 - t0)) * a2;
    const Vec3 b2 = ((t3 - t) / (t3 - t1)) * a2 + ((t - t1) / (t3 - t1)) * a3;
    return ((t2 - t) / (t2 - t1)) * b1 + ((t - t1) / (t2 - t1)) * b2;
}

// Output frame: the face shows needle 0 at the right; the back view turns the fabric over.
Vec3 toView(Vec3 v, bool back) {
    return back ? Vec3{v.x, v.y, -v.z} : Vec3{-v.x, v.y, v.z};
}

// A tube around the centreline with rotation-minimising frames (double reflection), so the
// sides neither twist nor flip along the yarn.
// textureLength > 0: the mm of yarn one copy of the picture covers.
void sweepTube(const std::vector<Vec3>& c, double radius, int sides, double textureLength, TubeMesh& mesh) {
    const size_t m = c.size();
    if (m < 2) return;
    std::vector<Vec3> tangent(m);
    for (size_t i = 0; i < m; ++i) tangent[i] = unit(c[std::min(i + 1, m - 1)] - c[i > 0 ? i - 1 : 0]);
    Vec3 r = cross(tangent[0], std::fabs(tangent[0].x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0});
    r = unit(r);
    const uint32_t base = uint32_t(mesh.positions.size() / 3);
    const bool textured = textureLength > 0;
    const int ring = textured ? sides + 1 : sides;
    double along = 0;
    std::vector<double> cs(static_cast<size_t>(sides)), sn(static_cast<size_t>(sides));
    for (int k = 0; k < sides; ++k) {
        cs[size_t(k)] = std::cos(2 * M_PI * k / sides);
        sn[size_t(k)] = std::sin(2 * M_PI * k / sides);
    }
    for (size_t i = 0; i < m; ++i) {
        if (i > 0) {
            const Vec3 v1 = c[i] - c[i - 1];
            const double c1 = dot(v1, v1);
            if (c1 > 1e-24) {
                const Vec3 rL = r - (2 / c1 * dot(v1, r)) * v1;
                const Vec3 tL = tangent[i - 1] - (2 / c1 * dot(v1, tangent[i - 1])) * v1;
                const Vec3 v2 = tangent[i] - tL;
                const double c2 = dot(v2, v2);
                r = c2 > 1e-24 ? rL - (2 / c2 * dot(v2, rL)) * v2 : rL;
            }
            // Keep the frame exactly square to the tangent against rounding drift.
            r = unit(r - dot(r, tangent[i]) * tangent[i]);
        }
        const Vec3 b = cross(tangent[i], r);
        if (i > 0) along += norm(c[i] - c[i - 1]);
        for (int k = 0; k < ring; ++k) {
            const size_t kk = size_t(k % sides);
            const Vec3 nrm = unit(cs[kk] * r + sn[kk] * b);
            const Vec3 pos = c[i] + radius * nrm;
            mesh.positions.insert(mesh.positions.end(), {float(pos.x), float(pos.y), float(pos.z)});
            mesh.normals.insert(mesh.normals.end(), {float(nrm.x), float(nrm.y), float(nrm.z)});
            if (textured)
                mesh.texcoords.insert(mesh.texcoords.end(), {float(along / textureLength), float(k) / sides});
        }
    }
    const uint32_t S = uint32_t(sides), R = uint32_t(ring);
    for (uint32_t i = 0; i + 1 < m; ++i)
        for (uint32_t k = 0; k < S; ++k) {
            const uint32_t a = base + i * R + k, a1 = base + i * R + (textured ? k + 1 : (k + 1) % S);
            const uint32_t b0 = a + R, b1 = a1 + R;
            mesh.indices.insert(mesh.indices.end(), {a, a1, b0, a1, b1, b0});
        }
}

} // namespace

double yarnDiameterMm(const Yarn& yarn) {
    if (yarn.thickness > 0 && std::isfinite(yarn.thickness)) return std::min(yarn.thickness, 10.0);
    const double count = std::isfinite(yarn.count) ? std::clamp(yarn.count, 1.0, 1e5) : 40.0;
    return std::sqrt(count) * 25.4 / kDenierDiameterK;
}

void sampleCentreline(const std::vector<Vec3>& c, size_t from, size_t to, int samplesPerSpan,
                      std::vector<Vec3>& out) {
    if (c.empty()) return;
    to = std::min(to, c.size() - 1);
    auto at = [&](int64_t i) {
        // Beyond the controls the curve continues straight.
        if (i < 0) return c[0] - (c.size() > 1 ? c[1] - c[0] : Vec3{});
        if (i >= int64_t(c.size())) return c.back() + (c.size() > 1 ? c.back() - c[c.size() - 2] : Vec3{});
        return c[size_t(i)];
    };
    for (size_t i = from; i < to; ++i) {
        const Vec3 p0 = at(int64_t(i) - 1), p1 = c[i], p2 = c[i + 1], p3 = at(int64_t(i) + 2);
        for (int s = 0; s < samplesPerSpan; ++s) {
            if (s == 0) {
                out.push_back(p1);
                continue;
            }
            out.push_back(catmullRom(p0, p1, p2, p3, double(s) / samplesPerSpan));
        }
    }
    out.push_back(c[to]);
}

double polylineLength(const std::vector<Vec3>& pts) {
    double l = 0;
    for (size_t i = 1; i < pts.size(); ++i) l += norm(pts[i] - pts[i - 1]);
    return l;
}

int64_t FabricModel::vertexCount() const {
    int64_t n = 0;
    for (const BarModel& b : bars)
        for (const TubeMesh& t : b.parts) n += int64_t(t.positions.size() / 3);
    return n;
}

int64_t FabricModel::triangleCount() const {
    int64_t n = 0;
    for (const BarModel& b : bars)
        for (const TubeMesh& t : b.parts) n += int64_t(t.indices.size() / 3);
    return n;
}

ModelResult buildYarnPaths(const Document& doc, const ModelOptions& options, FabricModel& model) {
    model = FabricModel{};
    model.options = options;
    Prepared p;
    int64_t bound = 0;
    ModelResult r = prepare(doc, options, p, bound);
    if (!r.ok()) return r;
    model.wales = p.grid.wales;
    model.courses = p.grid.courses;
    model.walePitch = p.grid.walePitch;
    model.coursePitch = p.grid.coursePitch;
    buildPaths(p, options, 0, int64_t(p.grid.courses) * options.tilesDown, model.paths);
    return r;
}

ModelResult buildFabricModel(const Document& doc, const ModelOptions& options, FabricModel& model) {
    ModelResult r = buildYarnPaths(doc, options, model);
    if (!r.ok()) return r;
    const BarNaming naming = doc.layerMode;
    const int barCount = int(doc.velLayer->bars.size());
    std::vector<Vec3> samples;
    size_t done = 0;
    // Parts are sized exactly before the tubes are swept: no vector grows past what it holds.
    std::map<std::pair<int, int>, std::pair<size_t, size_t>> sizes; // (bar, yarn) -> vertices, indices
    const size_t sides = size_t(options.tubeSides);
    const std::vector<Yarn>& yarns = doc.velLayer->yarns;
    auto pictured = [&](int yarn) {
        const Yarn& y = yarns[size_t(yarn)];
        const int pw = y.imageWidth();
        return y.hasImage && pw > 0 && y.image.size() >= size_t(pw) * 3 * kYarnImageRows;
    };
    for (const YarnPath& path : model.paths) {
        const size_t m = (path.lastControl - path.firstControl) * size_t(options.samplesPerSpan) + 1;
        auto& s = sizes[{path.bar, path.yarnIndex}];
        s.first += m * (sides + (pictured(path.yarnIndex) ? 1 : 0));
        s.second += (m - 1) * sides * 6;
    }
    for (const YarnPath& path : model.paths) {
        if (options.progress) {
            if (options.progress->cancelled()) {
                model.bars.clear();
                return {ModelStatus::Cancelled, "cancelled"};
            }
            options.progress->report(int(++done * 100 / model.paths.size()));
        }
        auto bar = std::find_if(model.bars.begin(), model.bars.end(),
                                [&](const BarModel& b) { return b.bar == path.bar; });
        if (bar == model.bars.end()) {
            BarModel b;
            b.bar = path.bar;
            b.name = barCaption(boxOfBar(path.bar, naming, barCount), naming);
            model.bars.push_back(std::move(b));
            bar = model.bars.end() - 1;
        }
        auto part = std::find_if(bar->parts.begin(), bar->parts.end(),
                                 [&](const TubeMesh& t) { return t.yarnIndex == path.yarnIndex; });
        if (part == bar->parts.end()) {
            TubeMesh t;
            t.yarnIndex = path.yarnIndex;
            const auto& s = sizes[{path.bar, path.yarnIndex}];
            t.positions.reserve(3 * s.first);
            t.normals.reserve(3 * s.first);
            if (pictured(path.yarnIndex)) t.texcoords.reserve(2 * s.first);
            t.indices.reserve(s.second);
            bar->parts.push_back(std::move(t));
            part = bar->parts.end() - 1;
        }
        samples.clear();
        sampleCentreline(path.controls, path.firstControl, path.lastControl, options.samplesPerSpan, samples);
        for (Vec3& v : samples) v = toView(v, options.back);
        // The picture keeps its own proportions: its rows go once round the yarn.
        const double textureLength = pictured(path.yarnIndex) ? yarns[size_t(path.yarnIndex)].imageWidth() *
                                                                    2 * M_PI * path.radius / kYarnImageRows
                                                              : 0.0;
        sweepTube(samples, path.radius, options.tubeSides, textureLength, *part);
    }
    std::sort(model.bars.begin(), model.bars.end(),
              [](const BarModel& a, const BarModel& b) { return a.bar < b.bar; });
    return r;
}

ModelResult modelYarnLengths(const Document& doc, const LoopGeometry& geometry, std::vector<BarLength>& out) {
    out.clear();
    ModelOptions o;
    o.geometry = geometry;
    FabricModel model;
    ModelResult r = buildYarnPaths(doc, o, model);
    if (!r.ok()) return r;
    const VelLayer& layer = *doc.velLayer;
    const int barCount = int(layer.bars.size());
    std::vector<Vec3> samples;
    for (int k = 0; k < std::min(barCount, 6); ++k) {
        double sum = 0;
        int ends = 0;
        for (const YarnPath& path : model.paths) {
            if (path.bar != k || path.courseStarts.size() < size_t(model.courses) + 1) continue;
            samples.clear();
            sampleCentreline(path.controls, path.courseStarts.front(), path.courseStarts.back(), 16, samples);
            sum += polylineLength(samples);
            ++ends;
        }
        if (ends == 0) continue;
        BarLength l;
        l.bar = k;
        l.name = barCaption(boxOfBar(k, doc.layerMode, barCount), doc.layerMode);
        l.modelRunIn = sum / ends / model.courses * 480.0;
        const Vel& bar = layer.bars[size_t(k)];
        const FormulaYarn y = formulaYarnOf(bar, layer.yarns);
        l.formulaRunIn = formulaRunIn(bar, y.filaments, doc.mainData.gauge,
                                      doc.guideBarData.formula[size_t(k)], doc.mainData.cpc, y.count);
        out.push_back(l);
    }
    return r;
}

} // namespace kentra
