#pragma once
// The finishing treatment's two passes over a simulation: on the yarn path grid before it is
// relaxed (shearing cuts the treated yarn links), and on the finished picture of one repeat
// (shearing sprinkles fibres, loop raising lights a raised relief).
#include <cstdint>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/simulation/mesh_grid.h"
#include "core/simulation/progress.h"
#include "core/simulation/random.h"

namespace kentra {

class Tricot;
class BandPool;
class TreatmentSettings;
struct Octopus;

// Buffers of the picture pass, kept by the caller between runs.
struct TreatmentScratch {
    TCorvanBitmap work; // only for a picture smaller than one repeat
    QuadBands quadBands;
    std::vector<MeshQuad> quads;
    std::vector<uint8_t> present;
};

// Among the node's yarn links of bar index above 0, the one of the highest bar decides: true
// when that bar is flagged in the record of the course.
bool topTreatedBarPasses(const TreatmentSettings& t, const Octopus& node, int course);

// Shearing only, front view only: disables (kind 0) every yarn link of a flagged bar at each
// active node that passes the top treated bar test. Returns the number of links disabled.
int treatmentPrePass(const TreatmentSettings& t, Tricot& grid, bool backView);

// The picture pass on image, whose tiles are repeatWidth x repeatHeight pixels. The settings'
// records are expected to follow the course count (TreatmentSettings::fitToCourses). True when
// the picture is done (or nothing was to be done); false when the work picture cannot be made
// ("Message" 68, the picture left as it was) or when cancelled (the picture may then be partly
// treated). Loop raising shares its rows out to the pool's threads, with the same pixels.
bool treatmentImagePass(const TreatmentSettings& t, const Tricot& grid, bool backView, TCorvanBitmap& image,
                        int repeatWidth, int repeatHeight, SimRandom& random, const SimProgress* progress,
                        TreatmentScratch* scratch = nullptr, BandPool* pool = nullptr);

} // namespace kentra
