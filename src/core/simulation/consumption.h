#pragma once
// Yarn consumption of one guide bar estimated from its lapping, without simulating.
// Lengths in millimetres; a rack is 480 courses, a yard 91.44 cm.
namespace kentra {

class Vel;

// Diameter choices of the run-in formula: 0 (and any unknown index) d1, 1 d2, 2 d3.
double formulaDiameter(int formula, double count, int filaments);
// Lay-in factor for a gauge and a course density, interpolated by tenths of a course per cm.
double layInFactor(int gauge, double cpc);
// Yarn length of course `course` (laps taken cyclically); 0 for a bar without laps.
double courseYarnLength(const Vel& bar, int course, int filaments, int formula, int gauge, double cpc,
                        double count);
// mm per rack: 480 x the mean course length over the bar's laps; 0 without laps.
double formulaRunIn(const Vel& bar, int filaments, int gauge, int formula, double cpc, double count);
// Metres of one end per yard of fabric, from the mean stored run-in (or the formula without
// course states).
double metresPerYard(const Vel& bar, int filaments, int gauge, int formula, double cpc, double count);
double gramsPerYard(const Vel& bar, int filaments, int gauge, int ends, int formula, double cpc,
                    double count);

} // namespace kentra
