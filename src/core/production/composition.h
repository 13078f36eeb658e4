#pragma once
// The design's yarn uses kept in step with the threading, with their consumption figures and the
// texts of the composition grids.
#include <string>
#include <vector>

#include "core/yarn/yarn.h"

namespace kentra {

struct Document;
struct GuideBarData;
struct MainData;
class VelLayer;

// Prunes uses that no longer match a run of their bar (and repeats of a pair), adds one use per
// (yarn, bar) pair of a threaded run, fills every use's run-in, metres, grams and percent, and
// orders the uses by bar. Figures that come out infinite or undefined (a gauge or course density
// of 0) are 0.
void refreshYarnUses(VelLayer& layer, const GuideBarData& guideBars, const MainData& main);
void refreshYarnUses(Document& doc);

// Sum of weightPerYard over the uses: grams per yard of greige fabric.
double totalWeightPerYard(const std::vector<YarnUse>& uses);

// Columns of the yarn grid.
enum CompositionColumn : int {
    kColBar = 0,
    kColYarn = 1,
    kColSpec = 2,
    kColEndsPerBeam = 3,
    kColBeamCount = 4,
    kColTotalEnds = 5,
    kColMetres = 6,
    kColGrams = 7,
    kColPercent = 8,
    kColRunIn = 9,
    kCompositionColumns = 10,
};

// An integer entered in an ends column: 3 ends per beam, 4 beams (total ends := their product,
// saturated to the int32 range), 5 total ends. Returns the column the cursor moves to, or -1 for
// any other column (nothing changes).
int enterUseEnds(YarnUse& use, int column, int value);

// The text of a yarn-grid cell for a use, in UTF-8; empty for a column outside 0..9. `yarns` may be any
// size: a use whose yarn is missing leaves the yarn-summary column empty.
std::string compositionCellText(const YarnUse& use, const std::vector<Yarn>& yarns, int column);

// The yarn letter: 'A' for index 0.
std::string yarnLetter(int yarnIndex);

// The design's name on the sheets: the file name without folder and without its last four
// characters (the extension), ASCII letters in upper case, other bytes as they are.
std::string fabricNameOf(const std::string& fileName);

} // namespace kentra
