#pragma once
// The design's guide bars with the yarn table and the yarn uses.
#include <cstdint>
#include <vector>

#include "core/document/vel.h"
#include "core/yarn/yarn.h"

namespace kentra {

struct ChartCell {
    int column = 0;
    int row = 0;
};

class VelLayer {
public:
    // Cursor and selection of the lapping chart; never saved.
    ChartCell hoverCell;
    ChartCell selectionAnchor;
    ChartCell selectionEnd;
    int cursorMode = 1;
    uint8_t halfCellSnap = 0;
    uint8_t cursorDrawn = 0;

    std::vector<Yarn> yarns{createDefaultYarn()};
    std::vector<YarnUse> yarnUses;
    std::vector<Vel> bars;
    int32_t repeatNeedles = 12;
    uint8_t repeatByOptimization = 1;

    // Appends a bar with the defaults and no courses.
    void addBar();
    // Removes the bar at index; indexes outside the list are ignored.
    void removeBar(int index);
    // Applies the course resize rule to every bar.
    void resizeCourses(int n);
    // Length of bar 0's laps; 0 without bars.
    int courseCount() const;
    void setLappingShown(int index, bool shown);
    void setRepeatView(int index, bool on);
    // LCM of the six bars' threading lengths; a missing bar or a length below 1 counts as 1.
    // Saturates at the int32 maximum instead of overflowing.
    int32_t threadingRepeatWidth() const;
    // The repeat width in effect: threadingRepeatWidth() when repeatByOptimization is 1,
    // else repeatNeedles.
    int32_t repeatWidth() const;

    // Layer block (writer version 2). Reading empties yarns, uses and bars and fills them in
    // file order; on a damaged block what was read stays. Bars are not resized here.
    void write(BinWriter& w) const;
    bool read(BinReader& r);
    // Replaces the saved content (yarns, uses, bars, repeat settings) with other's; the chart
    // state stays.
    void takeContent(VelLayer&& other);
};

// Least common multiple of positive values built pairwise from the first, saturating at the
// int32 maximum.
int32_t lcmOfLengths(const int32_t* values, int count);

} // namespace kentra
