/*
 * Implements one guide bar: its course-indexed laps, run-in states and flags are resized together,
 * and its threading runs expand into one cell per needle for lookups that wrap any needle number.
 * It also reads and writes the bar block. read accepts blocks from older writer versions and
 * leaves the fields those versions lack at their defaults. The needle lookups see a change to the
 * threading only after expandThreading has rebuilt needleCells.
 */
#include "core/document/vel.h"

#include <algorithm>

namespace kentra {

void Vel::resizeCourses(int n) {
    // Negative counts become zero.
    if (n < 0) n = 0;
    courseCount = n;
    const size_t un = size_t(n);
    if (laps.size() > un) laps.resize(un);
    laps.reserve(un);
    while (laps.size() < un) {
        // Appended laps alternate by index. Growing from 0 to 3 courses gives (2,3,2), (1,0,1),
        // (2,3,2).
        if (laps.size() % 2 == 0)
            laps.push_back({2, 3, 2});
        else
            laps.push_back({1, 0, 1});
    }
    // resize with a value fills only new entries, so existing run-ins and flags are kept.
    courseStates.resize(un, CourseState2{});
    raiseFlags.resize(un, 0);
    forceFlags.resize(un, 0);
}

void Vel::UpdateTurnPoints() {
    const size_t n = laps.size();
    for (size_t c = 0; c < n; ++c) {
        CourseLap& lap = laps[c];
        // The last course takes course 0's first. With no laps the loop never runs, so the modulo
        // never divides by zero.
        const int32_t next = laps[(c + 1) % n].first;
        // For a lap moving up, with first 1 and second 3: if the next course's first is 2 (below
        // 3), turn is 2, and otherwise it is 3. A lap moving down is the mirror image, and a lap
        // with no move turns at first.
        if (lap.second > lap.first)
            lap.turn = next < lap.second ? lap.second - 1 : lap.second;
        else if (lap.second < lap.first)
            lap.turn = next > lap.second ? lap.second + 1 : lap.second;
        else
            lap.turn = lap.first;
    }
}

int64_t Vel::threadingLength() const {
    int64_t sum = 0;
    for (const WaleState& w : threading) sum += w.needleCount;
    return sum;
}

void Vel::expandThreading() {
    int64_t total = 0;
    for (const WaleState& w : threading)
        if (w.needleCount > 0) total += w.needleCount;
    // The cap bounds the allocation even when a damaged threading claims more needles.
    total = std::min(total, kMaxThreadingNeedles);
    needleCells.clear();
    needleCells.reserve(size_t(total));
    for (const WaleState& w : threading) {
        if (w.needleCount <= 0) continue;
        NeedleCell cell;
        cell.yarnIndex = w.yarnIndex;
        cell.threaded = w.threaded;
        cell.mark = w.mark;
        // The run that reaches the cap is cut short. With 3 cells of room left, a 10-needle run
        // adds 3 cells and the loop stops.
        size_t room = size_t(total) - needleCells.size();
        needleCells.insert(needleCells.end(), std::min(size_t(w.needleCount), room), cell);
        if (needleCells.size() == size_t(total)) break;
    }
}

int Vel::cellOf(int n) const {
    const int count = cellCount();
    // The % operator keeps n's sign, so negative results are shifted up. With 4 cells, n = -1
    // gives -1 and then 3. count must be positive, which the callers ensure by returning early on
    // empty cells.
    int m = n % count;
    return m < 0 ? m + count : m;
}

int Vel::yarnAtNeedle(int n, bool singleGuide) const {
    if (needleCells.empty()) return -1;
    if (singleGuide) return n == 0 ? needleCells[0].yarnIndex : -1;
    const NeedleCell& c = needleCells[size_t(cellOf(n))];
    return c.threaded ? c.yarnIndex : -1;
}

int Vel::markAtNeedle(int n) const {
    if (needleCells.empty()) return 1;
    const NeedleCell& c = needleCells[size_t(cellOf(n))];
    return c.threaded ? c.mark : 1;
}

void Vel::write(BinWriter& w) const {
    // Each threading run is prefixed with record version 1 and each course state with 3. read uses
    // these to decide which fields follow.
    w.i32(4);
    w.i32(0); // reserved word: always written as 0
    w.i32(courseCount);
    w.i32(threadingStart);
    w.u8(showLapping);
    w.i32(int32_t(laps.size()));
    for (const CourseLap& l : laps) {
        w.i32(l.first);
        w.i32(l.second);
        w.i32(l.turn);
    }
    w.i32(int32_t(threading.size()));
    for (const WaleState& s : threading) {
        w.i32(1);
        w.i32(s.yarnIndex);
        w.i32(s.needleCount);
        w.u8(s.threaded);
        w.u8(s.mark);
    }
    w.i32(int32_t(courseStates.size()));
    for (const CourseState2& s : courseStates) {
        w.i32(3);
        w.i32(s.runIn);
        w.i32(s.defaultRunIn);
        w.i32(s.runInRatio);
    }
    w.i32(int32_t(raiseFlags.size()));
    w.bytes(raiseFlags.data(), raiseFlags.size());
    w.i32(int32_t(forceFlags.size()));
    w.bytes(forceFlags.data(), forceFlags.size());
}

static bool readFlags(BinReader& r, std::vector<uint8_t>& flags) {
    int32_t n = r.count(1);
    const uint8_t* p = r.view(size_t(n));
    // On a short block the flags are left unchanged and the block fails.
    if (!p) return false;
    flags.assign(p, p + n);
    return true;
}

bool Vel::read(BinReader& r) {
    // reservedWord keeps whatever was read, although write always writes 0.
    const int32_t version = r.i32();
    reservedWord = r.i32();
    courseCount = r.i32();
    threadingStart = r.i32();
    showLapping = r.u8();
    // The header fields are checked together once, because a failed reader makes every later read
    // fail as well.
    if (r.failed()) return false;

    int32_t n = r.count(12);
    laps.clear();
    laps.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        CourseLap l;
        l.first = r.i32();
        l.second = r.i32();
        l.turn = r.i32();
        laps.push_back(l);
    }

    // Every run carries at least its record version.
    n = r.count(4);
    threading.clear();
    threading.reserve(size_t(n));
    int64_t needles = 0;
    for (int32_t i = 0; i < n && r.ok(); ++i) {
        WaleState s;
        // A run whose record version is 0 or less carries no fields and keeps the WaleState
        // defaults.
        if (r.i32() > 0) {
            s.yarnIndex = r.i32();
            s.needleCount = r.i32();
            s.threaded = r.u8();
            s.mark = r.u8();
        }
        if (r.failed()) break;
        // Only positive counts add to the total, as in expandThreading. Going past the cap marks
        // the reader failed, so read returns false.
        if (s.needleCount > 0) needles += s.needleCount;
        if (needles > kMaxThreadingNeedles) {
            r.fail();
            break;
        }
        threading.push_back(s);
    }
    // A bar always has at least one threading run.
    if (threading.empty()) threading.push_back(WaleState{});
    if (r.failed()) return false;

    n = r.count(4);
    courseStates.clear();
    courseStates.reserve(size_t(n));
    for (int32_t i = 0; i < n && r.ok(); ++i) {
        CourseState2 s;
        // Blocks before version 4 store only runIn per course. From version 4 each state starts
        // with a record version: 0 or less means no fields, 1 or more adds runIn and defaultRunIn,
        // and 3 or more adds runInRatio. Version 1's defaultRunIn is read over and then set to 0.
        if (version < 4) {
            s.runIn = r.i32();
        } else {
            int32_t v = r.i32();
            if (v > 0) {
                s.runIn = r.i32();
                s.defaultRunIn = r.i32();
                if (v >= 3) s.runInRatio = r.i32();
                if (v == 1) s.defaultRunIn = 0;
            }
        }
        if (r.failed()) break;
        courseStates.push_back(s);
    }
    if (r.failed()) return false;

    raiseFlags.clear();
    forceFlags.clear();
    // Raise flags exist from version 2 and force flags from version 3. Older blocks leave them
    // empty.
    if (version > 1 && !readFlags(r, raiseFlags)) return false;
    if (version > 2 && !readFlags(r, forceFlags)) return false;
    return r.ok();
}

} // namespace kentra
