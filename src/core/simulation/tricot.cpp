/*
 * Builds and relaxes a wrapping grid of yarn nodes, wales by courses, from the lapping and
 * threading of a layer's bars. reset sizes the grid. buildLinks walks each threaded needle's
 * lapping course by course, marking nodes active and recording loops, yarn links and inlay links.
 * relax calls prepareLinks, which ends loop columns and packs reverse mirror links per node. It
 * then sweeps every active node toward the balance of cubic springs along its links, and
 * computeShade derives a shade from each loop segment's slant and lap types. computeSideVectors
 * reads those shades, so it runs after relax. yarnLengthPerRack measures one bar's yarn at a node
 * from the final positions and side vectors.
 */
#include "core/simulation/tricot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/document/vel_layer.h"
#include "core/yarn/yarn.h"

namespace kentra {

namespace {

// The number of relaxation sweeps; progress runs over kSweeps times the node count.
constexpr int kSweeps = 32;

// Only bars 0 to 5 can be flagged; any other bar index reads as unflagged.
bool flagOf(const BarFlags& flags, int bar) {
    return bar >= 0 && bar < 6 && flags[size_t(bar)] != 0;
}

bool isSpandex(const Yarn* y) {
    return y && y->material == kMaterialSpandex;
}

// A course's lap as two needle positions; overlap() is true when they differ, meaning the yarn
// forms a loop there, and false when it is only laid in.
struct Lap {
    int64_t first = 0;
    int64_t second = 0;
    bool overlap() const { return first != second; }
};

// Needles covered by a lap of a yarn at needle w of a bar shifted by s.
struct Span {
    int64_t a = 0; // startNeedle
    int64_t b = 0; // endNeedle
};

// Example at w = 0, s = 0: lap (1,3) gives a = 1, b = 2; lap (3,1) gives a = 2, b = 1; lap (2,2)
// gives a = b = 2.
Span spanOf(const Lap& l, int64_t w, int64_t s) {
    const int64_t f = l.first + w + s;
    const int64_t g = l.second + w + s;
    Span r;
    r.a = g < f ? f - 1 : f;
    r.b = r.a < g ? g - 1 : g;
    return r;
}

// For lap (1,3), a next lap starting at 2 gives type 2 and one starting at 4 gives type 1.
// computeShade counts type 1 as 1, type 0 as 2 and type 2 as 0.
uint8_t lapTypeOf(const Lap& t, const Lap& n) {
    if (t.second > t.first) return n.first < t.second ? 2 : 1;
    if (t.second < t.first) return t.second < n.first ? 0 : 1;
    return 1;
}

// The side chooses which loop sides a yarn link joins in yarnLinkEnds: 2 and 3 put the near end on
// the plus side, and 1 and 3 put the far end there.
uint8_t sideOf(const Lap& t, const Lap& n) {
    if (n.first < t.second) return 2;
    if (n.first > t.second) return 1;
    return t.second < t.first ? 3 : 0;
}

// When the two laps meet at the same needle, memory breaks the tie. It keeps the last decided
// to-side (1 after side 3, 0 after side 1), and the caller keeps it across bars and calls.
void inlaySides(const Lap& p, const Lap& f, const Lap& g, uint8_t& memory, uint8_t& from, uint8_t& to) {
    if (p.second < f.first)
        from = 3;
    else if (f.first < p.second)
        from = 1;
    else
        from = memory ? 3 : 1;
    if (f.second < g.first) {
        to = 3;
        memory = 1;
    } else if (g.first < f.second) {
        to = 1;
        memory = 0;
    } else {
        to = memory ? 3 : 1;
    }
}

// Side 1 lies 20 % of the way toward the left neighbour, 2 halfway, 3 at 80 %, 4 on the neighbour
// itself; 0 and any other value stay on the node.
SimPoint blend(const SimPoint& n, const SimPoint& l, int side) {
    switch (side) {
    case 1:
        return {0.8 * n.x + 0.2 * l.x, 0.8 * n.y + 0.2 * l.y};
    case 2:
        return {0.5 * n.x + 0.5 * l.x, 0.5 * n.y + 0.5 * l.y};
    case 3:
        return {0.2 * n.x + 0.8 * l.x, 0.2 * n.y + 0.8 * l.y};
    case 4:
        return l;
    default:
        return n;
    }
}

double distance(const SimPoint& a, const SimPoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Computed in 64 bits so the product of two int sizes cannot overflow before it is compared with
// kMaxNodes.
bool Tricot::sizeAllowed(int64_t w, int64_t c) {
    return w >= 1 && c >= 1 && w <= kMaxNodes && c <= kMaxNodes && w * c <= kMaxNodes;
}

Tricot::Tricot(int w, int c, double wp, double cp) {
    reset(w, c, wp, cp);
}

// A refused size leaves a zero by zero grid. Nodes are cleared in place rather than rebuilt, so
// their vectors keep their capacity for the next run.
void Tricot::reset(int w, int c, double wp, double cp) {
    walePitch = wp;
    coursePitch = cp;
    records_ = 0;
    mirrors_.clear();
    mirrorFirst_.clear();
    if (!sizeAllowed(w, c)) {
        wales = courses = 0;
        nodes.clear();
        return;
    }
    wales = w;
    courses = c;
    nodes.resize(size_t(int64_t(w) * c));
    for (Octopus& n : nodes) {
        n.x = n.y = 0.0;
        n.active = n.continues = 0;
        n.shade = n.sideX = n.sideY = 0.0;
        n.runInShift = 0;
        n.yarnLinks.clear();
        n.inlayLinks.clear();
        n.loops.clear();
    }
}

// Adds whole periods to the stored x: with 10 wales, wale -1 gives the node's x minus 10 wale
// pitches. The course argument is not used.
double Tricot::unwrappedX(const Octopus& node, int64_t wale, int64_t course) const {
    const int64_t q = floorDiv(wale, wales);
    return node.x + double(q * wales) * walePitch;
}

double Tricot::unwrappedY(const Octopus& node, int64_t wale, int64_t course) const {
    const int64_t q = floorDiv(course, courses);
    return node.y + double(q * courses) * coursePitch;
}

SimPoint Tricot::position(int64_t wale, int64_t course) const {
    const Octopus& n = nodeAt(wale, course);
    return {unwrappedX(n, wale, course), unwrappedY(n, wale, course)};
}

SimPoint Tricot::loopSide(int64_t wale, int64_t course, bool plus) const {
    const Octopus& n = nodeAt(wale, course);
    SimPoint p = position(wale, course);
    if (plus) return {p.x + n.sideX, p.y + n.sideY};
    return {p.x - n.sideX, p.y - n.sideY};
}

// When the left neighbour is inactive, both blend points are the node itself, so every side yields
// the node's position.
SimPoint Tricot::inlayPoint(int64_t wale, int64_t course, int side) const {
    const SimPoint n = position(wale, course);
    const SimPoint l = nodeAt(wale - 1, course).active ? position(wale - 1, course) : n;
    return blend(n, l, side);
}

void Tricot::yarnLinkEnds(int64_t wale, int64_t course, const YarnLink& l, SimPoint& a, SimPoint& b) const {
    a = loopSide(wale, course, l.side >= 2);
    b = loopSide(l.wale, l.course, l.side == 1 || l.side == 3);
}

// Returns false when the grid is invalid, on cancellation, or once the record count passes
// kMaxRecords. Nodes already touched keep their links. Progress counts one step per needle of each
// bar.
bool Tricot::buildLinks(VelLayer& layer, const BarFlags& brightnessByRunIn, InlayMemory& memory,
                        const SimProgress* progress) {
    if (!valid()) return false;
    PercentReporter report(progress);
    report(0);
    const int barCount = int(layer.bars.size());
    const int64_t W = wales;
    const int64_t C = courses;
    int64_t handled = 0;
    const int64_t totalNeedles = int64_t(barCount) * W;

    for (int k = 0; k < barCount; ++k) {
        Vel& bar = layer.bars[size_t(k)];
        bar.expandThreading();
        if (bar.needleCells.empty() || bar.laps.empty()) continue;
        const bool flagged = flagOf(brightnessByRunIn, k);
        // Shift and laps are clamped to kLapLimit so that needle plus shift plus lap stays
        // bounded.
        const int64_t s = std::clamp<int64_t>(bar.threadingStart, -kLapLimit, kLapLimit);
        auto lap = [&](int64_t j) {
            // A course is folded into the grid first, then into the bar's lap list: with 6 courses
            // and 4 laps, course 5 uses lap 1 and course -1 also uses lap 1.
            const CourseLap& l = bar.laps[size_t(floorMod(floorMod(j, C), int64_t(bar.laps.size())))];
            return Lap{std::clamp<int64_t>(l.first, -kLapLimit, kLapLimit),
                       std::clamp<int64_t>(l.second, -kLapLimit, kLapLimit)};
        };
        auto ratio = [&](int64_t j) {
            const int64_t i = floorMod(j, C);
            // Courses beyond courseStates count as a run-in ratio of 100, which adds no shift and
            // no weight.
            return i < int64_t(bar.courseStates.size()) ? int(bar.courseStates[size_t(i)].runInRatio) : 100;
        };
        auto flagAt = [&](const std::vector<uint8_t>& f, int64_t j) {
            const int64_t i = floorMod(j, C);
            return i < int64_t(f.size()) && f[size_t(i)] != 0;
        };
        auto forced = [&](int64_t j) { return flagAt(bar.forceFlags, j); };
        auto raised = [&](int64_t j) { return flagAt(bar.raiseFlags, j); };

        // Decided once per bar: the lapping does not depend on the needle.
        bool loops = false;
        // stationary holds only if every next course's lap is a single needle equal to this
        // course's first needle. Such a bar's inlays get side 2, which prepareLinks keeps out of
        // the mirrors.
        bool stationary = true;
        for (int64_t j = 0; j < C; ++j) {
            const Lap t = lap(j), n = lap(j + 1);
            if (t.overlap()) loops = true;
            if (!(t.first == n.first && n.first == n.second)) stationary = false;
        }

        for (int64_t w = 0; w < W; ++w) {
            ++handled;
            report(int(handled * 100 / totalNeedles));
            if (report.cancelled()) return false;
            const NeedleCell& cell = bar.needleCells[size_t(floorMod(w, int64_t(bar.needleCells.size())))];
            if (!cell.threaded) continue;
            if (cell.yarnIndex < 0 || cell.yarnIndex >= int(layer.yarns.size())) continue;
            Yarn* yarn = &layer.yarns[size_t(cell.yarnIndex)];
            const uint8_t mark = cell.mark;

            // Each touch resets the node to its rest position on the grid. For a flagged bar it
            // adds ratio − 100 to runInShift (ratio 90 adds −10), once per touch.
            auto touch = [&](int64_t X, int64_t j) -> Octopus& {
                Octopus& node = nodeAt(X, j);
                node.x = double(floorMod(X, W)) * walePitch;
                node.y = double(floorMod(j, C)) * coursePitch;
                if (flagged) node.runInShift += ratio(j) - 100;
                node.active = 1;
                return node;
            };
            auto makeLoop = [&](int64_t X, int64_t j, uint8_t lapType) -> Octopus& {
                Octopus& node = touch(X, j);
                node.continues = 1;
                node.loops.push_back(LoopRecord{k, yarn, lapType, ratio(j), mark});
                ++records_;
                return node;
            };
            // Far ends are kept in the frame of the holding node.
            auto frameWale = [&](int64_t X, int64_t farNeedle) {
                return int(farNeedle - X + floorMod(X, W));
            };
            auto addLink = [&](Octopus& node, int64_t X, int64_t j, int64_t farNeedle, int64_t farCourse,
                               LinkKind kind, uint8_t side) {
                node.yarnLinks.push_back(YarnLink{k, yarn, frameWale(X, farNeedle),
                                                  int(floorMod(j, C) + (farCourse - j)), kind, side, ratio(j),
                                                  mark});
                ++records_;
            };
            auto addInlay = [&](int64_t X, int64_t j, int64_t farNeedle, int64_t farCourse, LinkKind kind,
                                uint8_t from, uint8_t to) {
                Octopus& node = touch(X, j);
                node.inlayLinks.push_back(InlayLink{k, yarn, frameWale(X, farNeedle),
                                                    int(floorMod(j, C) + (farCourse - j)), kind, from, to,
                                                    ratio(j), mark});
                ++records_;
            };

            for (int64_t j = 0; j < C; ++j) {
                // Checked once per course, so one needle can still add a whole course's records
                // past the limit before the run stops.
                if (records_ > kMaxRecords) return false;
                const Lap T = lap(j), N = lap(j + 1);
                if (!T.overlap()) {
                    // In a bar that loops somewhere, a laid-in course is covered by the float from
                    // the preceding looping course.
                    if (loops) continue;
                    // The bar never forms a loop: its yarn is laid in over every course.
                    for (int64_t c = 0; c < C; ++c) {
                        const Lap F = lap(c), G = lap(c + 1), P = lap(c - 1);
                        uint8_t from = 2, to = 2;
                        if (!stationary) inlaySides(P, F, G, memory.inlayOnly, from, to);
                        addInlay(spanOf(F, w, s).a, c, spanOf(G, w, s).a, c + 1, LinkKind::Step, from, to);
                    }
                    break;
                }
                const Span ts = spanOf(T, w, s);
                const uint8_t lapType = lapTypeOf(T, N);
                const uint8_t side = sideOf(T, N);
                // The yarn walks the overlap one needle per step, with a loop at each needle,
                // capped at kMaxOverlapWalk. For ts.a = 1 and ts.b = 3 it makes loops at 1 and 2,
                // links 1→2 and 2→3, then a loop at 3 tied to the next course's start. Equal ends
                // skip the walk.
                if (N.overlap()) {
                    const int64_t steps = std::llabs(ts.b - ts.a);
                    const int64_t dir = ts.b > ts.a ? 1 : -1;
                    const int64_t walk = std::min(steps, kMaxOverlapWalk);
                    for (int64_t i = 0; i < walk; ++i) {
                        const int64_t X = ts.a + dir * i;
                        Octopus& node = makeLoop(X, j, lapType);
                        addLink(node, X, j, i == walk - 1 ? ts.b : X + dir, j, LinkKind::Step, side);
                    }
                    Octopus& node = makeLoop(ts.b, j, lapType);
                    addLink(node, ts.b, j, spanOf(N, w, s).a, j + 1, LinkKind::Step, side);
                    continue;
                }
                // d counts the courses up to the next looping one, at most C: a loop at j, two
                // laid-in courses, then a loop at j+3 gives d = 3.
                int64_t d = 1;
                while (d < C && !lap(j + d).overlap()) ++d;
                const int64_t S = spanOf(lap(j + d), w, s).a;
                Octopus& node = makeLoop(ts.b, j, lapType);
                const bool force = forced(j + 1);
                if (k == 0) {
                    addLink(node, ts.b, j, S, j + d, force ? LinkKind::ForcedFirstBarFloat : LinkKind::FirstBarFloat, side);
                    continue;
                }
                bool allRaised = true;
                for (int64_t i = 1; i < d && allRaised; ++i) allRaised = raised(j + i);
                if (k == barCount - 1 || allRaised) {
                    addLink(node, ts.b, j, S, j + d, force ? LinkKind::ForcedLastBarFloat : LinkKind::LastBarFloat, side);
                    continue;
                }
                // A middle bar laid in over courses that are not all raised.
                int64_t e = 0;
                while (e < C && (e == 0 || !lap(j + e).overlap())) {
                    const int64_t I = j + e;
                    int64_t kk = I + 1;
                    while (kk < j + C && raised(kk) && !lap(kk).overlap()) ++kk;
                    const Lap J = lap(I), K = lap(kk), P = lap(I - 1);
                    uint8_t from = 1, to = 1;
                    inlaySides(P, J, K, memory.inlaySegments, from, to);
                    if (J.overlap()) from = 0;
                    if (K.overlap()) to = 0;
                    const LinkKind kind = kk == I + 1 ? LinkKind::Step
                                                      : (forced(I + 1) ? LinkKind::ForcedLastBarFloat : LinkKind::LastBarFloat);
                    addInlay(spanOf(J, w, s).a, I, spanOf(K, w, s).a, kk, kind, from, to);
                    // The walk stops when e reaches C or lands on a looping course; e = 0 is
                    // exempt so the first piece can start at the looping course j.
                    e = kk - j;
                }
            }
        }
    }
    report(100);
    return true;
}

void Tricot::prepareLinks(const BarFlags& noTension) {
    if (!valid()) return;
    const int64_t W = wales, C = courses;
    for (int64_t c = 0; c < C; ++c)
        for (int64_t w = 0; w < W; ++w) {
            Octopus& n = nodes[size_t(c * W + w)];
            // A node ends its loop column when the node above is inactive. computeShade and the
            // vertical terms read this flag.
            if (n.active && !nodeAt(w, c + 1).active) n.continues = 0;
        }
    // Mirrors are derived from the links, so preparing twice gives the same grid. Two passes over
    // the links: the first counts the mirrors each node will hold, the second places them, in
    // the order the links are met.
    auto forEachMirror = [&](auto&& put) {
        for (int64_t c = 0; c < C; ++c)
            for (int64_t w = 0; w < W; ++w) {
                const Octopus& n = nodes[size_t(c * W + w)];
                if (!n.active) continue;
                for (const YarnLink& l : n.yarnLinks) {
                    if (l.kind == LinkKind::Off || flagOf(noTension, l.bar)) continue;
                    put(w, c, l.wale, l.course, l.yarn, l.kind, l.runInRatio);
                }
                for (const InlayLink& l : n.inlayLinks) {
                    if (l.kind == LinkKind::Off || flagOf(noTension, l.bar) || l.fromSide == 2 || l.toSide == 2)
                        continue;
                    // Sides 3 and 4 lean toward the left neighbour in blend, so those ends pull on
                    // the node one wale to the left.
                    const int64_t nearW = (l.fromSide == 3 || l.fromSide == 4) ? w - 1 : w;
                    const int64_t farW = (l.toSide == 3 || l.toSide == 4) ? int64_t(l.wale) - 1 : l.wale;
                    // Inlay links reach the solver only through mirrors. Their ends may be shifted
                    // off the holding node, so each end gets a mirror pointing at the other.
                    put(farW, l.course, nearW, c, l.yarn, l.kind, l.runInRatio);
                    put(nearW, c, farW, l.course, l.yarn, l.kind, l.runInRatio);
                }
            }
    };
    // Counts go one slot ahead and the prefix sum below turns them into start offsets: counts 2,
    // 0, 1 give 0, 2, 2, 3.
    mirrorFirst_.assign(nodes.size() + 1, 0);
    forEachMirror([&](int64_t, int64_t, int64_t toW, int64_t toC, Yarn*, LinkKind, int) {
        ++mirrorFirst_[size_t(indexOf(toW, toC)) + 1];
    });
    for (size_t i = 1; i < mirrorFirst_.size(); ++i) mirrorFirst_[i] += mirrorFirst_[i - 1];
    mirrors_.resize(mirrorFirst_.back());
    std::vector<uint32_t>& next = buffers_.next;
    // The copied starts serve as write cursors, so the second pass places each node's mirrors in
    // the order the links are met.
    next.assign(mirrorFirst_.begin(), mirrorFirst_.end() - 1);
    // Held by the node of (toW, toC), pointing back at (fromW, fromC) in that node's frame.
    forEachMirror([&](int64_t fromW, int64_t fromC, int64_t toW, int64_t toC, Yarn* yarn, LinkKind kind,
                      int ratio) {
        mirrors_[next[size_t(indexOf(toW, toC))]++] = MirrorLink{
            yarn, int(floorMod(toW, W) + fromW - toW), int(floorMod(toC, C) + fromC - toC), kind, ratio};
    });
}

// Gaps 0 and 1 count as 1, giving 1 and 0.5. A gap of 2 gives 0.125 and 0.0625. Forced or spandex
// links add 70 and 1000, and a run-in ratio of 90 adds 10 to both.
void Tricot::linkWeights(int64_t gap, LinkKind kind, const Yarn* yarn, int ratio, double& tx, double& ty) {
    const double nn = gap >= 2 ? double(gap) : 1.0;
    const double cube = nn * nn * nn;
    tx = 1.0 / cube;
    ty = 0.5 / cube;
    if (isForced(kind) || isSpandex(yarn)) {
        tx += 70;
        ty += 1000;
    }
    if (ratio < 100) {
        tx += 100 - ratio;
        ty += 100 - ratio;
    }
}

// Each term gives the other node's index plus a whole-period offset, so its stored position plus
// the offset is its unwrapped position. Vertical terms take their weight from the lower node's
// loops (this node's going up, the one below going down): 20 each, or 90 and 1020 with spandex,
// raised by any run-in below 100.
void Tricot::collectTerms(int wale, int course, const BarFlags& noTension, std::vector<Term>& out) const {
    out.clear();
    const Octopus& n = nodeAt(wale, course);
    auto linkTerm = [&](int64_t fw, int64_t fc, LinkKind kind, const Yarn* yarn, int ratio) {
        double tx, ty;
        linkWeights(std::llabs(int64_t(wale) - fw), kind, yarn, ratio, tx, ty);
        out.push_back(Term{indexOf(fw, fc), double(floorDiv(fw, wales) * wales) * walePitch,
                           double(floorDiv(fc, courses) * courses) * coursePitch, tx, ty});
    };
    for (const YarnLink& l : n.yarnLinks)
        if (l.kind != LinkKind::Off && !flagOf(noTension, l.bar))
            linkTerm(l.wale, l.course, l.kind, l.yarn, l.runInRatio);
    for (const MirrorLink& m : mirrorLinks(wale, course)) linkTerm(m.wale, m.course, m.kind, m.yarn, m.runInRatio);

    auto verticalTerm = [&](const Octopus& loopsOf, int64_t c) {
        bool spandex = false;
        int r = 100;
        for (const LoopRecord& l : loopsOf.loops) {
            if (isSpandex(l.yarn)) spandex = true;
            r = std::min(r, l.runInRatio);
        }
        double tx = spandex ? 90 : 20;
        double ty = spandex ? 1020 : 20;
        if (r < 100) {
            tx += 100 - r;
            ty += 100 - r;
        }
        out.push_back(
            Term{indexOf(wale, c), 0.0, double(floorDiv(c, courses) * courses) * coursePitch, tx, ty});
    };
    const Octopus& up = nodeAt(wale, course + 1);
    if (n.continues || up.active) verticalTerm(n, course + 1);
    const Octopus& down = nodeAt(wale, course - 1);
    if (down.active && down.continues) verticalTerm(down, course - 1);
}

namespace {

// Real root of sum t (y - d)^3 = 0 (the balance of cubic springs), moved 80 % of the way.
double balance(double st, double sd1, double sd2, double sd3, double v0, double pitch) {
    // With no weight there is no pull and the value stays. The spring sum expands to st·y³ −
    // 3·sd1·y² + 3·sd2·y − sd3 in pitch units. A single term one pitch away gives (y − 1)³ = 0, so
    // y = 1, and the node moves 0.8 pitch.
    if (st == 0) return v0;
    const double s3 = st, s2 = -3 * sd1, s1 = 3 * sd2, s0 = -sd3;
    const double a = s2 / s3, b = s1 / s3, e = s0 / s3;
    const double Q = (a * a - 3 * b) / 9;
    const double R = (2 * a * a * a - 9 * a * b + 27 * e) / 54;
    const double Q3 = Q * Q * Q;
    double y;
    if (Q3 > R * R) {
        // Rounding can push the ratio a hair beyond 1.
        const double ratio = std::clamp(R / std::sqrt(Q3), -1.0, 1.0);
        y = -2 * std::sqrt(Q) * std::cos(std::acos(ratio) / 3) - a / 3;
    } else {
        const double root = std::sqrt(R * R - Q3);
        const double U = R > 0 ? -std::cbrt(R + root) : std::cbrt(root - R);
        const double V = U != 0 ? Q / U : 0.0;
        y = U + V - a / 3;
    }
    return 0.2 * v0 + 0.8 * (v0 + y * pitch);
}

// Does the same as solveAxis but over packed pulls and positions, so relax can sweep without
// touching the wide nodes.
double solveTerms(const RelaxPull* terms, size_t count, const double* pos, double v0, double pitch) {
    double st = 0, sd1 = 0, sd2 = 0, sd3 = 0;
    for (size_t i = 0; i < count; ++i) {
        const RelaxPull& t = terms[i];
        const double other = pos[t.other] + t.off;
        const double w = t.t;
        const double d = (other - v0) / pitch;
        st += w;
        sd1 += w * d;
        sd2 += w * d * d;
        sd3 += w * d * d * d;
    }
    return balance(st, sd1, sd2, sd3, v0, pitch);
}

} // namespace

double Tricot::solveAxis(const Term* terms, size_t count, double v0, bool yAxis) const {
    const double pitch = yAxis ? coursePitch : walePitch;
    double st = 0, sd1 = 0, sd2 = 0, sd3 = 0;
    for (size_t i = 0; i < count; ++i) {
        const Term& t = terms[i];
        const Octopus& o = nodes[size_t(t.other)];
        const double other = yAxis ? o.y + t.offY : o.x + t.offX;
        const double w = yAxis ? t.tY : t.tX;
        const double d = (other - v0) / pitch;
        st += w;
        sd1 += w * d;
        sd2 += w * d * d;
        sd3 += w * d * d * d;
    }
    return balance(st, sd1, sd2, sd3, v0, pitch);
}

double Tricot::solveX(int wale, int course, const BarFlags& noTension) const {
    std::vector<Term> terms;
    collectTerms(wale, course, noTension, terms);
    const Octopus& n = nodeAt(wale, course);
    return solveAxis(terms.data(), terms.size(), unwrappedX(n, wale, course), false);
}

double Tricot::solveY(int wale, int course, const BarFlags& noTension) const {
    std::vector<Term> terms;
    collectTerms(wale, course, noTension, terms);
    const Octopus& n = nodeAt(wale, course);
    return solveAxis(terms.data(), terms.size(), unwrappedY(n, wale, course), true);
}

// prepareLinks and computeShade always run, even without doRelax. On cancellation the partly moved
// positions are written back and false is returned without shading.
bool Tricot::relax(bool doRelax, bool vertical, const SimProgress* progress, const BarFlags& noTension) {
    if (!valid()) return false;
    prepareLinks(noTension);
    if (doRelax) {
        PercentReporter report(progress);
        report(0);
        // The terms do not change while the nodes move: gather them once, per axis, and sweep over
        // packed positions (the nodes themselves are too wide to stay in cache on large grids).
        const size_t count = nodes.size();
        RelaxBuffers& b = buffers_;
        std::vector<uint32_t>& active = b.active;
        std::vector<uint32_t>& first = b.first;
        std::vector<RelaxPull>& xs = b.xs;
        std::vector<RelaxPull>& ys = b.ys;
        std::vector<double>& px = b.px;
        std::vector<double>& py = b.py;
        std::vector<Term>& scratch = b.terms;
        active.clear();
        first.clear();
        xs.clear();
        ys.clear();
        px.resize(count);
        py.resize(count);
        for (size_t i = 0; i < count; ++i) {
            px[i] = nodes[i].x;
            py[i] = nodes[i].y;
            if (!nodes[i].active) continue;
            active.push_back(uint32_t(i));
            first.push_back(uint32_t(xs.size()));
            // Node indices are course × wales + wale, so the remainder and quotient recover the
            // wale and course.
            collectTerms(int(i % size_t(wales)), int(i / size_t(wales)), noTension, scratch);
            for (const Term& t : scratch) {
                xs.push_back(RelaxPull{t.offX, t.tX, uint32_t(t.other)});
                if (vertical) ys.push_back(RelaxPull{t.offY, t.tY, uint32_t(t.other)});
            }
        }
        // A closing offset, so node a's pulls are always first[a] to first[a+1].
        first.push_back(uint32_t(xs.size()));
        auto writeBack = [&] {
            for (size_t i = 0; i < count; ++i) nodes[i].x = px[i], nodes[i].y = py[i];
        };
        const int64_t total = int64_t(kSweeps) * int64_t(count);
        const double wp = walePitch, cp = coursePitch;
        // Positions are updated in place, so nodes later in a sweep already see the moves made
        // earlier in it. Cancellation is polled rarely within a sweep and again after each one.
        auto sweepAll = [&](auto&& solveX, auto&& solveY) {
            for (int sweep = 0; sweep < kSweeps; ++sweep) {
                const int64_t base = int64_t(sweep) * int64_t(count);
                for (size_t a = 0; a < active.size(); ++a) {
                    const size_t idx = active[a];
                    const size_t t0 = first[a], nt = first[a + 1] - t0;
                    double& x = px[idx];
                    const double newX = solveX(t0, nt, x);
                    if (vertical) {
                        double& y = py[idx];
                        y += solveY(t0, nt, y) - y;
                    }
                    x += newX - x;
                    const int64_t i = base + int64_t(idx);
                    if (i % 10 == 0) {
                        report(int(i * 100 / total));
                        if ((i & 0x3FFF) == 0 && report.cancelled()) return false;
                    }
                }
                if (report.cancelled()) return false;
            }
            return true;
        };
        const bool done = sweepAll(
            [&](size_t t0, size_t nt, double v) { return solveTerms(xs.data() + t0, nt, px.data(), v, wp); },
            [&](size_t t0, size_t nt, double v) { return solveTerms(ys.data() + t0, nt, py.data(), v, cp); });
        if (!done) {
            writeBack();
            return false;
        }
        writeBack();
        report(100);
    }
    computeShade();
    return true;
}

// Shade is 0.5 × (0.5 × slant + 0.5 × f(2b − f)/b²), where slant is angle/(π/2). Example: a
// vertical segment with one type 1 loop above gives b = f = 1 and shade 0.5. A single type 0 loop
// gives f = 2 and shade 0.25. Nodes that skip the formula keep their earlier shade, and the result
// is clamped to 0..1 with NaN becoming 0.
void Tricot::computeShade() {
    const int64_t W = wales, C = courses;
    for (int64_t w = 0; w < W; ++w)
        for (int64_t c = 0; c < C; ++c) {
            Octopus& n = nodes[size_t(c * W + w)];
            const Octopus& m = nodeAt(w, c + 1);
            if (!n.active || !m.active) continue;
            const double dx = std::fabs(unwrappedX(m, w, c + 1) - unwrappedX(n, w, c));
            const double dy = std::fabs(unwrappedY(m, w, c + 1) - unwrappedY(n, w, c));
            const double angle = dx == 0 ? std::numbers::pi / 2 : std::fabs(std::atan(dy / dx));
            double b = 0, f = 0;
            for (const LoopRecord& l : m.loops) {
                b += 1;
                f += l.lapType == 1 ? 1 : (l.lapType == 0 ? 2 : 0);
            }
            if (n.continues)
                n.shade = b != 0
                              ? 0.5 * (0.5 * (2 / std::numbers::pi) * angle + 0.5 * f * (2 * b - f) / (b * b))
                              : 0.0;
            if (!(n.shade >= 0)) n.shade = 0;
            if (n.shade > 1) n.shade = 1;
        }
}

// The side vector is the lower-to-upper segment turned a quarter turn, scaled by 0.05 + 0.2 × the
// lower node's shade. From (0,0) to (0,10) with shade 0 it gives (−0.5, 0). jx and jy move the
// lower end first.
void Tricot::computeSideVector(int wale, int course, double jx, double jy) {
    Octopus& n = nodeAt(wale, course);
    if (!n.active) return;
    n.sideX = 0;
    n.sideY = 0;
    const Octopus& prev = nodeAt(wale, int64_t(course) - 1);
    if (!prev.active) return;
    SimPoint p = position(wale, int64_t(course) - 1);
    p.x += jx;
    p.y += jy;
    const SimPoint q = position(wale, course);
    const double k = 0.05 + 0.2 * prev.shade;
    n.sideX = k * -(q.y - p.y);
    n.sideY = k * (q.x - p.x);
}

void Tricot::computeSideVectors() {
    for (int w = 0; w < wales; ++w)
        for (int c = 0; c < courses; ++c) computeSideVector(w, c, 0.0, 0.0);
}

// The diameter comes from the first yarn of this bar met at the node; non-finite values, such as
// filaments 0 under formula 1, give 0. Each loop adds 2.05 × √(dist² + 4D²) when the node above is
// active. Example: one loop 10 apart with D = 0 gives 20.5 × 480 = 9840. A result outside int
// range returns 0.
int Tricot::yarnLengthPerRack(int wale, int course, int formula, int bar) const {
    const Octopus& n = nodeAt(wale, course);
    const double d0 = formula == 1 ? 0.019 : (formula == 2 ? 0.0114 : 0.01371);
    double D = 0;
    auto takeDiameter = [&](const Yarn* y) {
        if (D != 0 || !y) return;
        if (formula == 1)
            D = d0 * std::sqrt(12.0 * y->filaments - 3) / 3;
        else
            D = d0 * std::sqrt(y->count);
        if (!std::isfinite(D)) D = 0;
    };
    double L = 0;
    if (n.continues) {
        const Octopus& up = nodeAt(wale, int64_t(course) + 1);
        for (const LoopRecord& l : n.loops) {
            if (l.bar != bar) continue;
            takeDiameter(l.yarn);
            if (!up.active) continue;
            const SimPoint a = position(wale, course);
            const SimPoint b = position(wale, int64_t(course) + 1);
            const double dx = b.x - a.x, dy = b.y - a.y;
            L += 2.05 * std::sqrt(dx * dx + dy * dy + 4 * D * D);
        }
    }
    for (const YarnLink& l : n.yarnLinks) {
        if (l.bar != bar || l.kind == LinkKind::Off) continue;
        takeDiameter(l.yarn);
        SimPoint a, b;
        yarnLinkEnds(wale, course, l, a, b);
        L += distance(a, b);
    }
    for (const InlayLink& l : n.inlayLinks) {
        if (l.bar != bar || l.kind == LinkKind::Off) continue;
        takeDiameter(l.yarn);
        L += distance(inlayPoint(wale, course, l.fromSide), inlayPoint(l.wale, l.course, l.toSide));
    }
    const double v = (L + 7.28 * D) * 480;
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return int(v);
}

} // namespace kentra
