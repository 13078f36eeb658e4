/*
 * Builds and repairs the records of the open design. startUp and newDesign reset every record from
 * the machine defaults and build a fresh layer through fillBars. setBarCount and setCourseCount
 * apply the user's edits, and normalize repairs whatever a file read left behind. Each of these
 * clamps the bar and course counts in mainData before fillBars sizes the layer, so the layer's bar
 * list follows mainData.barCount.
 */
#include "core/document/document.h"

#include <algorithm>

namespace kentra {

// Appends bars or removes the last one until the layer holds barCount bars, then resizes courses.
// For example, 4 bars with barCount 2 removes index 3, then index 2.
static void fillBars(VelLayer& layer, int barCount, int courseCount) {
    while (int(layer.bars.size()) < barCount) layer.addBar();
    while (int(layer.bars.size()) > barCount) layer.removeBar(int(layer.bars.size()) - 1);
    layer.resizeCourses(courseCount);
}

void Document::startUp(const MachineDefaults& d) {
    mainData.init(d);
    mainData.barCount = std::clamp(mainData.barCount, 1, kMaxBars);
    mainData.courseCount = std::clamp(mainData.courseCount, 1, kMaxCourses);
    velLayer = std::make_unique<VelLayer>();
    currentBar = 0;
    fillBars(*velLayer, mainData.barCount, mainData.courseCount);
    guideBarData.reset();
    metaData.reset();
    treatment.reset();
    treatment.fitToCourses(mainData.courseCount);
    simulationData = SimulationData{};
    simulationImage = TCorvanBitmap{};
    chartSettings.reset();
    cost.reset();
}

void Document::newDesign(const MachineDefaults& d) {
    velLayer = std::make_unique<VelLayer>();
    mainData.init(d);
    mainData.barCount = std::clamp(mainData.barCount, 1, kMaxBars);
    mainData.courseCount = std::clamp(mainData.courseCount, 1, kMaxCourses);
    currentBar = mainData.barCount - 1;
    fillBars(*velLayer, mainData.barCount, mainData.courseCount);
    chartSettings.reset();
    simulationData.setReadingDefaults();
    simulationImage = TCorvanBitmap{};
    guideBarData.reset();
    treatment.reset();
    treatment.fitToCourses(mainData.courseCount);
    metaData.reset();
    cost.reset();
    currentBar = 0;
}

bool Document::setBarCount(int n) {
    n = std::clamp(n, 1, kMaxBars);
    // A call with an unchanged count is a no-op only when the layer already matches; a layer out
    // of step with barCount is still resized.
    if (n == mainData.barCount && int(velLayer->bars.size()) == n) return false;
    // Bars added are drawn in the chart's overlap view: a bar left out would take edits without
    // showing them.
    for (int b = mainData.barCount; b < n && b < ChartSettings::kSlots; ++b) {
        chartSettings.overlap[size_t(b)] = 1;
        chartSettings.repeat[size_t(b)] = 0;
    }
    mainData.barCount = n;
    fillBars(*velLayer, n, mainData.courseCount);
    // The last bar becomes current, so n = 4 selects bar 3.
    currentBar = n - 1;
    return true;
}

void Document::setCourseCount(int n) {
    mainData.courseCount = std::clamp(n, 1, kMaxCourses);
    // The layer and the treatment list are both resized so they keep the same course count as
    // mainData.
    velLayer->resizeCourses(mainData.courseCount);
    treatment.fitToCourses(mainData.courseCount);
}

void Document::normalize() {
    // Counts are clamped first so that fillBars receives sizes within range.
    mainData.barCount = std::clamp(mainData.barCount, 1, kMaxBars);
    mainData.courseCount = std::clamp(mainData.courseCount, 1, kMaxCourses);
    if (!velLayer) velLayer = std::make_unique<VelLayer>();
    VelLayer& layer = *velLayer;
    fillBars(layer, mainData.barCount, mainData.courseCount);
    // The yarn table is filled before the threading check, so yarnCount is at least 1 and index 0
    // is always a valid yarn.
    if (layer.yarns.empty()) layer.yarns.push_back(createDefaultYarn());
    const int yarnCount = int(layer.yarns.size());
    for (Vel& bar : layer.bars) {
        // A bar with no threading gets one default run, so every bar passes through the index
        // check and expandThreading.
        if (bar.threading.empty()) bar.threading.push_back(WaleState{});
        // The same rule as deleting yarns: a reference past the table means yarn A.
        for (WaleState& run : bar.threading)
            if (run.yarnIndex < 0 || run.yarnIndex >= yarnCount) run.yarnIndex = 0;
        bar.expandThreading();
    }
    // Clamped after the bar count is fixed. For example, currentBar 5 with barCount 2 becomes 1.
    currentBar = std::clamp(currentBar, 0, mainData.barCount - 1);
    treatment.fitToCourses(mainData.courseCount);
}

} // namespace kentra
