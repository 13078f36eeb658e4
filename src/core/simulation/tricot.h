#pragma once
// The yarn path grid of one repeat: a node per wale and course, the loops and yarn segments that
// meet there, and the relaxation that balances their pull.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/simulation/progress.h"

namespace kentra {

struct Yarn;
class VelLayer;

constexpr uint8_t kMaterialSpandex = 3;

// Remainder in 0..m-1 for m > 0, whatever the sign of a.
inline int64_t floorMod(int64_t a, int64_t m) {
    int64_t r = a % m;
    return r < 0 ? r + m : r;
}
// Floor of a / m for m > 0.
inline int64_t floorDiv(int64_t a, int64_t m) {
    return a >= 0 ? a / m : (a + 1) / m - 1;
}

struct SimPoint {
    double x = 0.0;
    double y = 0.0;
};

struct LoopRecord {
    int bar = 0;
    Yarn* yarn = nullptr;
    uint8_t lapType = 1;
    int runInRatio = 100;
    uint8_t mark = 0;
};

// What a link between two nodes stands for. The numbers are the order the drawing and the
// tension rules were written against; keep them.
enum class LinkKind : uint8_t {
    Off = 0,            // disabled (treated bars, loop raising)
    Step = 1,           // one needle step within an overlap, or a plain inlay step
    LastBarFloat = 2,   // float of the last bar (or a raised float, or an inlay over raised courses)
    FirstBarFloat = 3,  // float of the first bar
    ForcedLastBarFloat = 4,
    ForcedFirstBarFloat = 5,
};
constexpr bool isForced(LinkKind k) { return k == LinkKind::ForcedLastBarFloat || k == LinkKind::ForcedFirstBarFloat; }
constexpr bool isLastBarFloat(LinkKind k) { return k == LinkKind::LastBarFloat || k == LinkKind::ForcedLastBarFloat; }
constexpr bool isFirstBarFloat(LinkKind k) { return k == LinkKind::FirstBarFloat || k == LinkKind::ForcedFirstBarFloat; }
constexpr bool isFloat(LinkKind k) { return isLastBarFloat(k) || isFirstBarFloat(k); }

struct YarnLink {
    int bar = 0;
    Yarn* yarn = nullptr;
    int wale = 0; // far end, in the frame of the node holding the link
    int course = 0;
    LinkKind kind = LinkKind::Step;
    uint8_t side = 0; // 0 (-,-), 1 (-,+), 2 (+,-), 3 (+,+): which loop sides it joins
    int runInRatio = 100;
    uint8_t mark = 0;
};

// Sides of an inlay end: 0 the node, 1 0.8 node + 0.2 left, 2 midway, 3 0.2 node + 0.8 left,
// 4 the left neighbour. 2 on both ends marks a bar that never moves.
struct InlayLink {
    int bar = 0;
    Yarn* yarn = nullptr;
    int wale = 0;
    int course = 0;
    LinkKind kind = LinkKind::Step;
    uint8_t fromSide = 1;
    uint8_t toSide = 1;
    int runInRatio = 100;
    uint8_t mark = 0;
};

struct MirrorLink {
    Yarn* yarn = nullptr;
    int wale = 0;
    int course = 0;
    LinkKind kind = LinkKind::Step;
    int runInRatio = 100;
};

struct Octopus {
    double x = 0.0;
    double y = 0.0;
    uint8_t active = 0;
    uint8_t continues = 0;
    double shade = 0.0;
    double sideX = 0.0;
    double sideY = 0.0;
    int runInShift = 0;
    std::vector<YarnLink> yarnLinks;
    std::vector<InlayLink> inlayLinks;
    std::vector<LoopRecord> loops;
};

// The two side memories of laid-in yarn. They carry over from one grid to the next, so the
// caller keeps one for the life of the program (SimulationContext does).
struct InlayMemory {
    uint8_t inlayOnly = 1;
    uint8_t inlaySegments = 1;
};

using BarFlags = std::array<uint8_t, 6>;

// One pull on one axis, as the relaxation's sweeps read it: the far node's slot, the repeat
// offset of the copy that is meant, and the weight.
struct RelaxPull {
    double off;
    double t;
    uint32_t other;
};

class Tricot {
public:
    // Grids beyond this many nodes are refused (valid() is false).
    static constexpr int64_t kMaxNodes = int64_t(1) << 22;
    // Building stops when the grid would hold more link and loop records than this.
    static constexpr int64_t kMaxRecords = int64_t(1) << 25;
    // Lapping values and the threading start are taken within +-kLapLimit; an overlap walks at
    // most kMaxOverlapWalk needles before it jumps to its end needle.
    static constexpr int64_t kLapLimit = int64_t(1) << 20;
    static constexpr int64_t kMaxOverlapWalk = 64;

    static bool sizeAllowed(int64_t wales, int64_t courses);

    Tricot() = default;
    Tricot(int wales, int courses, double walePitch, double coursePitch);
    // Starts over with an empty grid of this size, keeping the memory of the previous one (the
    // node lists keep their capacity), so repeated runs of one size allocate nothing new.
    void reset(int wales, int courses, double walePitch, double coursePitch);
    bool valid() const { return !nodes.empty(); }

    int wales = 0;
    int courses = 0;
    double walePitch = 0.0;
    double coursePitch = 0.0;
    std::vector<Octopus> nodes; // course by course

    int64_t indexOf(int64_t wale, int64_t course) const {
        return floorMod(course, courses) * wales + floorMod(wale, wales);
    }
    Octopus& nodeAt(int64_t wale, int64_t course) { return nodes[size_t(indexOf(wale, course))]; }
    const Octopus& nodeAt(int64_t wale, int64_t course) const { return nodes[size_t(indexOf(wale, course))]; }
    double unwrappedX(const Octopus& node, int64_t wale, int64_t course) const;
    double unwrappedY(const Octopus& node, int64_t wale, int64_t course) const;
    // The unwrapped position of the node copy at (wale, course).
    SimPoint position(int64_t wale, int64_t course) const;
    // Position plus (plus = true) or minus the node's side vector.
    SimPoint loopSide(int64_t wale, int64_t course, bool plus) const;
    // An inlay end between the node and its left neighbour (an inactive neighbour counts as the
    // node itself).
    SimPoint inlayPoint(int64_t wale, int64_t course, int side) const;
    // The two ends of a yarn link held by the node at (wale, course).
    void yarnLinkEnds(int64_t wale, int64_t course, const YarnLink& l, SimPoint& a, SimPoint& b) const;

    // Marks nodes and creates loops, yarn links and inlay links. False when cancelled or when
    // the lapping would need more than kMaxRecords records (the grid is then incomplete).
    bool buildLinks(VelLayer& layer, const BarFlags& brightnessByRunIn, InlayMemory& memory,
                    const SimProgress* progress = nullptr);
    // Loop continuation and mirror links; the first step of relax.
    void prepareLinks(const BarFlags& noTension);
    // prepareLinks, then 32 sweeps when doRelax, then computeShade. False when cancelled.
    bool relax(bool doRelax, bool vertical, const SimProgress* progress, const BarFlags& noTension);
    // The relaxed x (or y) of the node at (wale, course) for the current positions.
    double solveX(int wale, int course, const BarFlags& noTension) const;
    double solveY(int wale, int course, const BarFlags& noTension) const;
    void computeShade();
    // Side vectors of every active node, without jitter.
    void computeSideVectors();
    // Side vector of one node; (jx, jy) is added to the previous course's node position.
    void computeSideVector(int wale, int course, double jx, double jy);
    // mm (in the grid's unit) of bar's yarn per rack at the node, truncated.
    int yarnLengthPerRack(int wale, int course, int formula, int bar) const;

    // Weights of a link (or mirror) whose far end is gap wales away, on x and on y.
    static void linkWeights(int64_t gap, LinkKind kind, const Yarn* yarn, int runInRatio, double& tx,
                            double& ty);

    // Records made by buildLinks so far.
    int64_t recordCount() const { return records_; }

    // Mirror links held by a node (made by prepareLinks), in the order they were made.
    std::span<const MirrorLink> mirrorLinks(int64_t wale, int64_t course) const {
        return mirrorLinksAt(size_t(indexOf(wale, course)));
    }
    std::span<const MirrorLink> mirrorLinksAt(size_t index) const {
        if (mirrorFirst_.size() != nodes.size() + 1) return {};
        return {mirrors_.data() + mirrorFirst_[index], mirrors_.data() + mirrorFirst_[index + 1]};
    }
    size_t mirrorCount() const { return mirrors_.size(); }

private:
    struct Term {
        int64_t other; // node index
        double offX;   // repeat offset of the copy that is meant
        double offY;
        double tX;
        double tY;
    };
    void collectTerms(int wale, int course, const BarFlags& noTension, std::vector<Term>& out) const;
    double solveAxis(const Term* terms, size_t n, double v0, bool yAxis) const;

    // Working lists of the relaxation, kept for the next one. A copy of the grid starts with
    // none (they hold nothing between relaxations).
    struct RelaxBuffers {
        RelaxBuffers() = default;
        RelaxBuffers(const RelaxBuffers&) {}
        RelaxBuffers& operator=(const RelaxBuffers&) { return *this; }
        std::vector<uint32_t> active, first, next;
        std::vector<RelaxPull> xs, ys;
        std::vector<double> px, py;
        std::vector<Term> terms;
    };
    RelaxBuffers buffers_;

    int64_t records_ = 0;
    // Mirrors of every node in one list, grouped by holding node (a list per node would cost an
    // allocation per node on every relaxation).
    std::vector<MirrorLink> mirrors_;
    std::vector<uint32_t> mirrorFirst_;
};

} // namespace kentra
