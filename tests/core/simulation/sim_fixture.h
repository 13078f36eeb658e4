#pragma once
// Small designs built in code for the simulation tests.
#include <string>
#include <utility>
#include <vector>

#include "core/document/document.h"

namespace kentra::simtest {

using Laps = std::vector<std::pair<int, int>>;

// A design of laps.size() bars (index 0 first), every bar fully threaded with yarn 0 unless
// changed, each bar's laps repeated over the courses.
inline Document design(int courses, const std::vector<Laps>& laps) {
    MachineDefaults d;
    d.bar = int(laps.size());
    d.course = courses;
    Document doc;
    doc.startUp(d);
    for (size_t b = 0; b < laps.size(); ++b) {
        Vel& bar = doc.velLayer->bars[b];
        for (int c = 0; c < courses; ++c) {
            bar.laps[size_t(c)].first = laps[b][size_t(c) % laps[b].size()].first;
            bar.laps[size_t(c)].second = laps[b][size_t(c) % laps[b].size()].second;
        }
        bar.threading = {WaleState{}};
        bar.UpdateTurnPoints();
    }
    return doc;
}

} // namespace kentra::simtest
