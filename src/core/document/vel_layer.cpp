/*
 * Manages the list of guide bars together with the yarn table and the yarn uses. The per-bar
 * setters ignore out-of-range indexes, and course resizing is passed on to every bar. The repeat
 * width comes either from a fixed needle count or from the LCM of the bars' threading lengths.
 * read and write handle the layer block, which nests the yarn, yarn-use and bar blocks.
 * takeContent moves another layer's saved content in and leaves the chart state alone.
 */
#include "core/document/vel_layer.h"

#include <limits>

namespace kentra {

void VelLayer::addBar() {
    bars.emplace_back();
    // The new bar's needle cells are built at once, so needle lookups work on it straight away.
    bars.back().expandThreading();
}

void VelLayer::removeBar(int index) {
    if (index >= 0 && size_t(index) < bars.size()) bars.erase(bars.begin() + index);
}

void VelLayer::resizeCourses(int n) {
    for (Vel& v : bars) v.resizeCourses(n);
}

int VelLayer::courseCount() const {
    // The count comes from bar 0's laps, not from its courseCount field.
    return bars.empty() ? 0 : int(bars[0].laps.size());
}

void VelLayer::setLappingShown(int index, bool shown) {
    if (index >= 0 && size_t(index) < bars.size()) bars[size_t(index)].showLapping = shown ? 1 : 0;
}

void VelLayer::setRepeatView(int index, bool on) {
    if (index >= 0 && size_t(index) < bars.size()) bars[size_t(index)].repeatView = on ? 1 : 0;
}

static int32_t gcdOf(int32_t a, int32_t b) {
    // Euclid by remainders: the same value as repeated subtraction without its quadratic time.
    while (b != 0) {
        // Example: gcd(12, 8) takes 12 % 8 = 4, then 8 % 4 = 0, giving 4. The callers pass b of at
        // least 1, so the first remainder never divides by zero.
        int32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

int32_t lcmOfLengths(const int32_t* values, int count) {
    if (count <= 0) return 1;
    // Values below 1 count as 1, so the result is at least 1.
    int64_t acc = values[0] < 1 ? 1 : values[0];
    for (int i = 1; i < count; ++i) {
        int32_t b = values[i] < 1 ? 1 : values[i];
        int32_t g = gcdOf(int32_t(acc), b);
        // Dividing before multiplying keeps the numbers small: 12 and 8 give 12 / 4 * 8 = 24. acc
        // is 64-bit, so the product is checked before it can wrap. Saturating right away also
        // keeps the int32 cast in the next gcdOf call exact.
        acc = acc / g * b;
        if (acc > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return int32_t(acc);
}

int32_t VelLayer::threadingRepeatWidth() const {
    int32_t lengths[kMaxBars];
    for (int i = 0; i < kMaxBars; ++i) {
        // Missing bars count as 1 and leave the LCM unchanged. Lengths 4 and 6 with four missing
        // bars give 12.
        int64_t len = size_t(i) < bars.size() ? bars[size_t(i)].threadingLength() : 1;
        lengths[i] = len < 1                                     ? 1
                     : len > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                 : int32_t(len);
    }
    return lcmOfLengths(lengths, kMaxBars);
}

int32_t VelLayer::repeatWidth() const {
    return repeatByOptimization == 1 ? threadingRepeatWidth() : repeatNeedles;
}

void VelLayer::write(BinWriter& w) const {
    // The trailing optimization byte is read back only from version 2 blocks.
    w.i32(2);
    w.i32(repeatNeedles);
    w.i32(int32_t(yarns.size()));
    for (const Yarn& y : yarns) writeYarn(w, y);
    w.i32(int32_t(yarnUses.size()));
    for (const YarnUse& u : yarnUses) writeYarnUse(w, u);
    w.i32(int32_t(bars.size()));
    for (const Vel& v : bars) v.write(w);
    w.u8(repeatByOptimization);
}

bool VelLayer::read(BinReader& r) {
    yarns.clear();
    yarnUses.clear();
    bars.clear();
    const int32_t v = r.i32();
    if (r.failed()) return false;
    // Cleared first so that a version 1 block falls back to the fixed repeatNeedles.
    repeatByOptimization = 0;
    // A version of 0 or less leaves yarns, uses and bars empty, with no default yarn, and still
    // succeeds.
    if (v > 0) {
        int32_t needles = r.i32();
        if (r.ok()) repeatNeedles = needles;
        int32_t n = r.count(kYarnBlockMinSize);
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            Yarn y = createDefaultYarn();
            readYarn(r, y);
            yarns.push_back(std::move(y));
        }
        n = r.count(kYarnUseBlockMinSize);
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            YarnUse u;
            readYarnUse(r, u);
            yarnUses.push_back(u);
        }
        n = r.count(kBarBlockMinSize);
        for (int32_t i = 0; i < n && r.ok(); ++i) {
            Vel bar;
            // A bar that fails partway is still kept if it is among the first six, and then
            // reading stops. That way what was read stays.
            bool ok = bar.read(r);
            // Bars past the machine's six are read over but not kept (the document drops them
            // anyway): thousands of them, each expanding its threading, would cost gigabytes.
            if (i < kMaxBars) {
                bar.expandThreading();
                bars.push_back(std::move(bar));
            }
            if (!ok) break;
        }
        if (v > 1) {
            uint8_t b = r.u8();
            if (r.ok()) repeatByOptimization = b;
        }
    }
    return r.ok();
}

void VelLayer::takeContent(VelLayer&& other) {
    // The chart fields, such as the hover cell, the selection and the cursor mode, are not
    // touched.
    yarns = std::move(other.yarns);
    yarnUses = std::move(other.yarnUses);
    bars = std::move(other.bars);
    repeatNeedles = other.repeatNeedles;
    repeatByOptimization = other.repeatByOptimization;
}

} // namespace kentra
