/*
 * Computes one default run-in per course for one guide bar and writes the values into the bar's
 * course states. The formula route averages the bar's threaded yarns into one count and filament
 * figure, then takes courseYarnLength of each course times 480. The optimization route builds a
 * Tricot grid of the whole vel layer, relaxes it and averages each course's yarn length per rack
 * over the active nodes. On courses where the lap or the next lap has equal ends, it uses the
 * formula values instead. Each set function computes its values, then applies them.
 */
#include "core/bar_setup/run_in.h"

#include <cmath>
#include <cstdint>

#include "core/document/document.h"
#include "core/simulation/consumption.h"

namespace kentra {

namespace {

// Truncates toward zero and returns 0 for NaN or anything outside int range, so -3.7 gives -3 and
// 3e9 gives 0.
int truncToInt(double v) {
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return int(v);
}

} // namespace

FormulaYarn formulaYarnOf(const Vel& bar, const std::vector<Yarn>& yarns) {
    double count = 0, filaments = 0;
    int runs = 0;
    for (const WaleState& run : bar.threading) {
        // Unthreaded runs and runs with a yarn index outside the list are skipped and do not count
        // toward runs.
        if (!run.threaded || run.yarnIndex < 0 || run.yarnIndex >= int(yarns.size())) continue;
        count += yarns[size_t(run.yarnIndex)].count;
        filaments += yarns[size_t(run.yarnIndex)].filaments;
        ++runs;
    }
    FormulaYarn f;
    // With no valid run, the FormulaYarn defaults are returned.
    if (runs == 0) return f;
    f.count = count / runs;
    f.filaments = truncToInt(filaments / runs);
    return f;
}

std::vector<int> formulaDefaultRunIns(const Document& doc, int barIndex) {
    std::vector<int> values;
    const VelLayer& layer = *doc.velLayer;
    if (barIndex < 0 || barIndex >= int(layer.bars.size())) return values;
    const Vel& bar = layer.bars[size_t(barIndex)];
    const FormulaYarn y = formulaYarnOf(bar, layer.yarns);
    // Only bar indices 0..5 have a stored formula; higher bars use formula 2.
    const int formula = barIndex < 6 ? doc.guideBarData.formula[size_t(barIndex)] : 2;
    const int courses = doc.mainData.courseCount;
    // A course count of zero or less reserves nothing and leaves the vector empty, which the set
    // function reads as failure.
    values.reserve(size_t(courses > 0 ? courses : 0));
    for (int c = 0; c < courses; ++c)
        values.push_back(truncToInt(
            courseYarnLength(bar, c, y.filaments, formula, doc.mainData.gauge, doc.mainData.cpc, y.count) *
            480));
    return values;
}

bool optimizedDefaultRunIns(Document& doc, int barIndex, InlayMemory& memory, std::vector<int>& values) {
    values.clear();
    VelLayer& layer = *doc.velLayer;
    if (barIndex < 0 || barIndex >= int(layer.bars.size())) return false;
    // Both values divide below; !(cpc > 0) also rejects NaN.
    if (doc.mainData.gauge <= 0 || !(doc.mainData.cpc > 0)) return false;
    const int wales = layer.repeatWidth();
    const int courses = doc.mainData.courseCount;
    if (!Tricot::sizeAllowed(wales, courses)) return false;
    // 25.4 / gauge gives millimetres per wale for a gauge per inch, so gauge 28 gives about 0.907
    // mm, and 10 / cpc gives millimetres per course for courses per centimetre.
    Tricot grid(wales, courses, 25.4 / doc.mainData.gauge, 10 / doc.mainData.cpc);
    if (!grid.buildLinks(layer, doc.guideBarData.brightnessByRunIn, memory)) return false;
    grid.relax(true, false, nullptr, doc.guideBarData.noTension);
    grid.computeSideVectors();

    const int formula = barIndex < 6 ? doc.guideBarData.formula[size_t(barIndex)] : 2;
    values.assign(size_t(courses), 0);
    for (int c = 0; c < courses; ++c) {
        int64_t sum = 0, count = 0;
        for (int w = 0; w < wales; ++w) {
            if (!grid.nodeAt(w, c).active) continue;
            const int v = grid.yarnLengthPerRack(w, c, formula, barIndex);
            // Zero lengths are left out of the mean, so a course whose active nodes all give 0
            // gets 0.
            if (v == 0) continue;
            sum += v;
            ++count;
        }
        // The integer division truncates the mean toward zero.
        values[size_t(c)] = count ? int(sum / count) : 0;
    }

    // Laid-in courses are better served by the formula than by the relaxed paths.
    const Vel& bar = layer.bars[size_t(barIndex)];
    if (!bar.laps.empty()) {
        const std::vector<int> formulaValues = formulaDefaultRunIns(doc, barIndex);
        const int n = int(bar.laps.size());
        for (int c = 0; c < courses; ++c) {
            // Laps repeat over the courses, and the next lap wraps: with 4 laps, course 7 uses
            // laps 3 and 0.
            const CourseLap& t = bar.laps[size_t(c % n)];
            const CourseLap& next = bar.laps[size_t((c + 1) % n)];
            if (t.first == t.second || next.first == next.second)
                values[size_t(c)] = formulaValues[size_t(c)];
        }
    }
    return true;
}

void applyDefaultRunIns(Vel& bar, const std::vector<int>& values) {
    // Only the courses both lists cover are written; the rest keep their old values.
    const size_t n = std::min(values.size(), bar.courseStates.size());
    for (size_t c = 0; c < n; ++c) bar.courseStates[c].defaultRunIn = values[c];
}

bool setDefaultRunInWithFormula(Document& doc, int barIndex) {
    const std::vector<int> values = formulaDefaultRunIns(doc, barIndex);
    if (values.empty()) return false;
    // A non-empty result implies the bar index was in range, so this index is valid.
    applyDefaultRunIns(doc.velLayer->bars[size_t(barIndex)], values);
    return true;
}

bool setDefaultRunInWithOptimization(Document& doc, int barIndex, InlayMemory& memory) {
    std::vector<int> values;
    if (!optimizedDefaultRunIns(doc, barIndex, memory, values)) return false;
    applyDefaultRunIns(doc.velLayer->bars[size_t(barIndex)], values);
    return true;
}

} // namespace kentra
