#pragma once
// One guide bar of the design: lapping, threading, run-in and flags per course.
#include <cstdint>
#include <vector>

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"

namespace kentra {

constexpr int kMaxBars = 6;
constexpr int kMaxCourses = 5000;
// A bar's threading may cover at most this many needles; a file claiming more is damaged.
constexpr int64_t kMaxThreadingNeedles = 1 << 20;

struct CourseLap {
    int32_t first = 0;
    int32_t second = 0;
    int32_t turn = 0;
    bool operator==(const CourseLap&) const = default;
};

struct WaleState {
    int32_t yarnIndex = 0;
    int32_t needleCount = 1;
    uint8_t threaded = 1;
    uint8_t mark = 0;
    bool operator==(const WaleState&) const = default;
};

struct CourseState2 {
    int32_t runIn = 1700;
    int32_t defaultRunIn = 0;
    int32_t runInRatio = 100;
    bool operator==(const CourseState2&) const = default;
};

struct NeedleCell {
    int32_t yarnIndex = 0;
    uint8_t threaded = 0;
    uint8_t mark = 0;
    uint8_t spare[2] = {0, 0};
};

class Vel {
public:
    // Scratch flag of the chart drawing; never saved.
    uint8_t scratchFlag = 0;
    int32_t courseCount = 0;
    int32_t reservedWord = 0;
    std::vector<CourseLap> laps;
    std::vector<WaleState> threading{WaleState{}};
    std::vector<CourseState2> courseStates;
    std::vector<uint8_t> raiseFlags;
    std::vector<uint8_t> forceFlags;
    // The threading expanded to one cell per needle (expandThreading).
    std::vector<NeedleCell> needleCells;
    uint8_t showLapping = 1;
    uint8_t repeatView = 0;
    int32_t threadingStart = 0;

    // Course resize rule: cuts from the end or appends (2,3,2)/(1,0,1) laps, (1700,0,100) run-in
    // and zero flags. Entries below n are never changed.
    void resizeCourses(int n);
    // Recomputes every turn from first, second and the next course's first (wrapping).
    void UpdateTurnPoints();
    // Rebuilds needleCells from the threading runs; runs of zero or fewer needles add no cells.
    void expandThreading();
    // Sum of needleCount over the runs (64-bit: a damaged threading cannot overflow it).
    int64_t threadingLength() const;
    // Yarn index at needle n (any integer, wrapped into the cells), or -1 for no yarn. In
    // single-guide mode only n = 0 answers, with cell 0's yarn threaded or not.
    int yarnAtNeedle(int n, bool singleGuide = false) const;
    // The cell's mark when threaded, else 1.
    int markAtNeedle(int n) const;
    int cellCount() const { return int(needleCells.size()); }

    // Bar block (writer version 4).
    void write(BinWriter& w) const;
    bool read(BinReader& r);

private:
    int cellOf(int n) const;
};

// Smallest bar block: version, reserved word, course count, threading start, show flag and
// three counts.
constexpr size_t kBarBlockMinSize = 4 * 4 + 1 + 3 * 4;

} // namespace kentra
