#pragma once
// The yarn map: cuts the relaxed grid into straight yarn pieces, draws them shaded into one
// repeat picture, tiles the repeat over the simulation picture, and shades it over the node mesh.
#include <array>
#include <cstdint>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/simulation/mesh_grid.h"
#include "core/simulation/progress.h"
#include "core/simulation/random.h"
#include "core/simulation/tricot.h"

namespace kentra {

struct Yarn;

struct YarnSegment {
    int bar = 0;
    double x0 = 0, y0 = 0; // grid coordinates, before mirroring and flipping
    double x1 = 0, y1 = 0;
    Yarn* yarn = nullptr;
};

// Pictures and cells a Yarnmap draws into; kept by the caller so that repeated runs of the same
// size allocate nothing.
struct YarnmapScratch {
    std::array<std::vector<YarnSegment>, 5> segments; // capacity handed from one map to the next
    std::array<TCorvanBitmap, 8> repeats;
    TCorvanBitmap meshRepeat;
    std::vector<MeshQuad> quads;
    std::vector<uint8_t> present;
    std::vector<uint32_t> order; // segments of one list by bar
};

class Yarnmap {
public:
    Yarnmap(int repeatWidth, int repeatHeight, int background, int fuzz, bool colorOnColor, bool backView,
            double zoom, SimRandom& random, YarnmapScratch* scratch = nullptr);
    ~Yarnmap();
    Yarnmap(const Yarnmap&) = delete;
    Yarnmap& operator=(const Yarnmap&) = delete;

    // Side vectors with jitter, then the segments of every active node.
    void buildSegments(Tricot& grid);
    // Draws the segments into one repeat (eight with randomness) and tiles it over picture. False
    // when cancelled or a repeat picture cannot be made (picture is then left as it was).
    bool drawSegments(TCorvanBitmap& picture, const SimProgress* progress, bool randomness);
    // effect 0 none, 1 solid, 2 wave. False when cancelled or a picture cannot be made.
    bool spandexEffect(TCorvanBitmap& picture, int effect, const SimProgress* progress, bool invert,
                       int intensity);
    bool runInBrightness(TCorvanBitmap& picture, const BarFlags& brightnessByRunIn,
                         const SimProgress* progress);

    // Width in pixels of a yarn at the map's zoom.
    double yarnWidth(const Yarn& y) const;
    static double loopSizeFactor(int order);
    // Draws one segment (with its wrapped copies) into a repeat picture.
    void drawSegment(TCorvanBitmap& repeat, const YarnSegment& s);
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
    struct Style;
    void makeLink(int bar, Yarn* yarn, int kind, const SimPoint& a, const SimPoint& b);
    void makeLoop(int bar, Yarn* yarn, int order, int lapType, const SimPoint& p, const SimPoint& s,
                  const SimPoint& h, const SimPoint& hv);
    void nodeSegments(int wale, int course);
    bool drawAll(TCorvanBitmap& repeat, PercentReporter& report);
    bool styleOf(Yarn& y, Style& st) const;
    bool anyYarnPicture() const;
    void drawStyled(TCorvanBitmap& repeat, const YarnSegment& s, Style& st);
    void drawCopy(TCorvanBitmap& repeat, const Style& st, double ax, double ay, double bx, double by);

    SimRandom& random_;
    YarnmapScratch ownScratch_;
    YarnmapScratch* scratch_;
    int imageOffset_ = 0;
};

} // namespace kentra
