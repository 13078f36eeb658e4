#pragma once
// Default run-in of every course of a guide bar: from the consumption formula, or from the
// relaxed yarn paths of the whole design.
#include <vector>

#include "core/simulation/tricot.h"

namespace kentra {

struct Document;
struct Yarn;
class Vel;

// Mean count and mean filaments (truncated) over the bar's threaded runs, each run counted once
// whatever its needle count; 40 and 20 when nothing is threaded.
struct FormulaYarn {
    double count = 40.0;
    int filaments = 20;
};
FormulaYarn formulaYarnOf(const Vel& bar, const std::vector<Yarn>& yarns);

// "Set Default With Formula": one value per course 0..courseCount-1 of the design. Empty when the
// bar index is out of range.
std::vector<int> formulaDefaultRunIns(const Document& doc, int barIndex);

// "Set Default With Optimization": the mean yarn length per rack of the bar over each course's
// active nodes of a relaxed grid in millimetres, with the formula value on courses whose lap or
// next lap lays in. False (values emptied) when the bar index is out of range, the machine has
// no gauge or course density, or the grid would be too large. The bars' needle cells are rebuilt.
bool optimizedDefaultRunIns(Document& doc, int barIndex, InlayMemory& memory, std::vector<int>& values);

// Writes values into the bar's defaultRunIn, course by course, as far as both reach.
void applyDefaultRunIns(Vel& bar, const std::vector<int>& values);

// The two buttons: compute and write. False when nothing was written.
bool setDefaultRunInWithFormula(Document& doc, int barIndex);
bool setDefaultRunInWithOptimization(Document& doc, int barIndex, InlayMemory& memory);

} // namespace kentra
