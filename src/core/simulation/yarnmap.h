#pragma once
// The yarn map: cuts the relaxed grid into straight yarn pieces, draws them shaded into one
// repeat picture, tiles the repeat over the simulation picture, and shades it over the node mesh.
#include <array>
#include <cstdint>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/simulation/band_pool.h"
#include "core/simulation/mesh_grid.h"
#include "core/simulation/progress.h"
#include "core/simulation/random.h"
#include "core/simulation/simulation_data.h"
#include "core/simulation/tricot.h"

namespace kentra {

struct Yarn;

struct YarnSegment {
    int bar = 0;
    double x0 = 0, y0 = 0; // grid coordinates, before mirroring and flipping
    double x1 = 0, y1 = 0;
    Yarn* yarn = nullptr;
};

// The segments one band of rows draws, per list in front drawing order (first bar floats, legs,
// bodies, heads, last bar floats), with the working lists of one drawing thread.
struct BandSegments {
    std::array<std::vector<YarnSegment>, 5> lists;
    std::vector<uint32_t> order; // segments of one list by bar
    std::vector<uint32_t> seen;  // bands of the item at hand
};

// Pictures and cells a Yarnmap draws into; kept by the caller so that repeated runs of the same
// size allocate nothing.
struct YarnmapScratch {
    std::array<std::vector<YarnSegment>, 5> segments; // capacity handed from one map to the next
    // Separate repeat pictures only for yarns drawn with their picture under "randomness", or a
    // picture smaller than one repeat; otherwise the repeat is drawn in place in the picture.
    std::array<TCorvanBitmap, 8> repeats;
    TCorvanBitmap meshRepeat; // only for a picture smaller than one repeat
    std::vector<MeshQuad> quads;
    QuadBands quadBands;
    std::vector<uint8_t> present;
    std::vector<BandSegments> threads; // one per drawing thread
    std::vector<uint32_t> bandFirst;   // items (nodes or segments) of each band of rows
    std::vector<uint32_t> bandItems;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> chunkMarks; // (band, item) per share of work
};

class Yarnmap {
public:
    Yarnmap(int repeatWidth, int repeatHeight, int background, int fuzz, bool colorOnColor, bool backView,
            double zoom, SimRandom& random, YarnmapScratch* scratch = nullptr);
    ~Yarnmap();
    Yarnmap(const Yarnmap&) = delete;
    Yarnmap& operator=(const Yarnmap&) = delete;

    // Threads that share the drawing and shading in bands of rows (none: the calling thread).
    // The pictures are the same for every thread count.
    void setPool(BandPool* pool) { pool_ = pool; }
    // With streamed set, buildSegments keeps no segment lists: drawing makes each band's
    // segments from the grid as it goes, so memory follows the picture, not the segment count.
    bool streamed = false;

    // Side vectors with jitter, then (unless streamed) the segments of every active node.
    void buildSegments(Tricot& grid);
    // Draws the segments into one repeat (eight with randomness) and tiles it over picture. False
    // when cancelled (the picture may then be partly drawn) or a repeat picture cannot be made.
    bool drawSegments(TCorvanBitmap& picture, const SimProgress* progress, bool randomness);
    // False when cancelled or a picture cannot be made.
    bool spandexEffect(TCorvanBitmap& picture, SpandexEffect effect, const SimProgress* progress, bool invert,
                       int intensity);
    bool runInBrightness(TCorvanBitmap& picture, const BarFlags& brightnessByRunIn,
                         const SimProgress* progress);

    // Width in pixels of a yarn at the map's zoom.
    double yarnWidth(const Yarn& y) const;
    static double loopSizeFactor(int order);
    // Draws one segment (with its wrapped copies) into a repeat picture.
    void drawSegment(TCorvanBitmap& repeat, const YarnSegment& s);
    // Segments of the stored lists, or (streamed) of the grid.
    int64_t segmentCount() const;
    // Brightness factors per node (index = course x wales + wale) applied through the mesh.
    bool meshShade(TCorvanBitmap& picture, const std::vector<double>& shades, const SimProgress* progress);

    int repeatWidth = 0;
    int repeatHeight = 0;
    int fuzz = 0;
    int zoom = 1;
    uint8_t backView = 0;
    uint8_t colorOnColor = 0;
    int background = 0x808080;
    Tricot* grid = nullptr;
    std::vector<YarnSegment> lastBarFloats, heads, bodies, legs, firstBarFloats;
    int64_t total = 0;
    int64_t count = 0;

private:
    // How one yarn is drawn; depends on the yarn only.
    struct Style {
        double W = 0;
        double half = 0;
        bool picture = false;
        double red = 0, green = 0, blue = 0, trans = 0.3, refl = 0.3;
        const uint8_t* image = nullptr;
        int pw = 0, ph = 0;
        bool usable = false;
    };
    using Lists = std::array<std::vector<YarnSegment>*, 5>; // front drawing order
    using ConstLists = std::array<const std::vector<YarnSegment>*, 5>;
    Lists ownLists() const;
    void makeLink(const Lists& out, int bar, Yarn* yarn, LinkKind kind, const SimPoint& a,
                  const SimPoint& b) const;
    void makeLoop(const Lists& out, int bar, Yarn* yarn, int order, int lapType, const SimPoint& p,
                  const SimPoint& s, const SimPoint& h, const SimPoint& hv) const;
    void nodeSegments(const Lists& out, int wale, int course) const;
    void prepareStyles();
    const Style* styleFor(const Yarn* y) const;
    bool styleOf(Yarn& y, Style& st) const;
    template <class Fn> void segmentBands(const YarnSegment& s, const Style& st, int bandRows, Fn&& fn) const;
    void findBandItems(int bandRows, int bands);
    void collectBand(int band, BandSegments& out) const;
    bool drawLists(const RepeatView& v, int rowLo, int rowHi, const ConstLists& lists,
                   std::vector<uint32_t>& order, PercentReporter* report);
    bool drawWhole(TCorvanBitmap& repeat, PercentReporter& report);
    bool drawBanded(TCorvanBitmap& picture, PercentReporter& report, int pictures);
    void drawStyled(const RepeatView& v, int rowLo, int rowHi, const YarnSegment& s, const Style& st,
                    int offset) const;
    void drawCopy(const RepeatView& v, int rowLo, int rowHi, const Style& st, int offset, double ax,
                  double ay, double bx, double by) const;
    int threadCount() const;

    BandPool* pool_ = nullptr;
    std::array<uint32_t, 6> listBase_{}; // stored segments: first number of each list
    SimRandom& random_;
    YarnmapScratch ownScratch_;
    std::vector<std::pair<const Yarn*, Style>> styleTable_; // usable styles of the yarns drawn
    YarnmapScratch* scratch_;
};

} // namespace kentra
