#pragma once
// Small designs built in code for the simulation tests.
#include <string>
#include <utility>
#include <vector>

#include "core/document/document.h"
#include "core/yarn/yarn.h"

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

// Six bars over `courses` courses; threading lengths 1, 2, 3, 4, 6 and 16 make a 48-needle
// repeat; a spandex yarn, a wandering front bar, run-in ratios and loop raising records.
inline void largeDesign(Document& doc, int courses = 5000) {
    MachineDefaults d;
    d.bar = 6;
    d.course = courses;
    doc.startUp(d);
    VelLayer& layer = *doc.velLayer;
    layer.yarns.resize(3, createDefaultYarn());
    layer.yarns[1].color = 0x3A3AC8;
    layer.yarns[2].color = 0x5A2A1E;
    layer.yarns[2].material = 3;
    const int lengths[6] = {1, 2, 3, 4, 6, 16};
    for (int b = 0; b < 6; ++b) {
        Vel& bar = layer.bars[size_t(b)];
        bar.threading = {WaleState{b % 3, lengths[b] - (lengths[b] > 1 ? 1 : 0), 1, 0}};
        if (lengths[b] > 1) bar.threading.push_back(WaleState{0, 1, 0, 0});
        for (int c = 0; c < courses; ++c) {
            CourseLap& l = bar.laps[size_t(c)];
            const int odd = c & 1;
            const int shift = (c / 50) % 4; // a slowly wandering front bar, as electronic bars do
            switch (b) {
            case 0:
                l = odd ? CourseLap{1, 2, 0} : CourseLap{1, 0, 0};
                break;
            case 1:
                l = odd ? CourseLap{1, 0, 0} : CourseLap{2, 3, 0};
                break;
            case 2:
                l = odd ? CourseLap{0, 1, 0} : CourseLap{1, 0, 0};
                break;
            case 3:
                l = odd ? CourseLap{3, 3, 0} : CourseLap{0, 0, 0};
                break;
            case 4:
                l = odd ? CourseLap{1, 0, 0} : CourseLap{3, 4, 0};
                break;
            default:
                l = odd ? CourseLap{shift + 1, shift + 2, 0} : CourseLap{shift + 1, shift, 0};
                break;
            }
            if (b == 0 && c % 10 == 0) bar.courseStates[size_t(c)].runInRatio = 90;
        }
        bar.UpdateTurnPoints();
    }
    doc.guideBarData.brightnessByRunIn[0] = 1;
    doc.treatment.fitToCourses(courses);
    for (auto& r : doc.treatment.records) r = {0, 0, 0, 0, 1, 1};
}

} // namespace kentra::simtest
