/*
 * Turns pointer presses and field entries on a bar's lapping chart into edits of its courses' lap
 * entries and threading runs, and lays out the chart's scrolling. Columns count leftward from the
 * grid's right edge, and rows upward from its bottom. A row maps to a course modulo the usable
 * count, the smaller of courseCount and the bar's laps. VelLayer carries the shared pointer state:
 * cursorMode 0 is the selection from selectionAnchor to selectionEnd, 1 every course, 2 the repeat
 * view. Positions are computed in 64 bits and clamped to int32.
 */
#include "core/lapping/chart_edit.h"

#include <algorithm>
#include <limits>

namespace kentra {

namespace {

int32_t sat32(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The course a row stands for, or -1 when the bar has no such course.
int courseOfRow(const Vel& bar, int64_t row, int courseCount) {
    // Example: with 4 usable courses, row 9 gives course 1. With none usable the result is -1,
    // which also keeps row % n from dividing by zero.
    const int64_t n = std::min<int64_t>(courseCount, int64_t(bar.laps.size()));
    if (n <= 0 || row < 0) return -1;
    return int(row % n);
}

// The rows an Invert or Left Shift acts on: selection rows in mode 0, every course in mode 1.
bool blockRange(const VelLayer& layer, const Vel& bar, int courseCount, int& lo, int& hi) {
    const int n = std::min<int>(courseCount, int(bar.laps.size()));
    if (layer.cursorMode == 0) {
        lo = std::min(layer.selectionAnchor.row, layer.selectionEnd.row);
        hi = std::max(layer.selectionAnchor.row, layer.selectionEnd.row);
        // A selection reaching past the usable courses is refused whole; mode 2 gives no block.
        return lo >= 0 && hi < n;
    }
    if (layer.cursorMode == 1) {
        lo = 0, hi = n - 1;
        return n > 0;
    }
    return false;
}

} // namespace

ChartCell chartHitTest(int x, int y, int gridWidth, int chartHeight, int cell, bool halfCellSnap) {
    if (cell <= 0) return {};
    const int64_t s = halfCellSnap ? cell / 2 : 0;
    // Division truncates. With cell 10 and gridWidth 100, x = 86 gives column 1 (14 / 10). The
    // half-cell snap adds 5, so x = 84 gives column 2 instead of 1.
    return {sat32((int64_t(gridWidth) + s - x) / cell), sat32((int64_t(chartHeight) - y) / cell)};
}

int32_t chartPosition(const Vel& bar, int column) {
    return sat32(int64_t(column) - bar.threadingStart);
}

std::string chartStatusText(int x, int y, int gridWidth, int chartHeight, int cell, bool altOrCtrl,
                            const std::string& label) {
    if (cell <= 0) return {};
    std::string s = "X " + label + "  \"";
    if (altOrCtrl) {
        // With Ctrl or Alt, one column number snapped by half a cell; otherwise the two columns
        // the pointer lies between, as "1 2".
        const int64_t c = (int64_t(cell / 2) + gridWidth - x) / cell;
        s += std::to_string(c) + "\"";
    } else {
        const int64_t c = (int64_t(gridWidth) - x) / cell;
        s += std::to_string(c) + " " + std::to_string(c + 1) + "\"";
    }
    // Rows show 1-based: chartHeight 200, cell 10 and y 175 give 25 / 10 + 1 = 3.
    const int64_t r = (int64_t(chartHeight) - y) / cell + 1;
    s += "     Y " + label + "  \"" + std::to_string(r) + "\"";
    return s;
}

bool chartPointerMove(VelLayer& layer, const Vel& currentBar, bool currentInRepeatView, ChartCell cell,
                      bool shift) {
    if (!currentBar.showLapping) return false;
    if (shift) {
        layer.cursorMode = 0;
        layer.selectionEnd = cell;
    } else {
        layer.cursorMode = currentInRepeatView ? 2 : 1;
    }
    // A change of mode alone returns false; true only when the hover cell moved.
    if (layer.hoverCell.column == cell.column && layer.hoverCell.row == cell.row) return false;
    layer.hoverCell = cell;
    return true;
}

LappingPressResult chartLappingPress(VelLayer& layer, Vel& bar, ChartCell cell, ChartModifiers mods,
                                     int courseCount) {
    LappingPressResult res;
    if (!bar.showLapping) return res;
    res.acted = true;
    // res.acted is true whenever lapping is shown, even when nothing changed.
    if (mods.shift) {
        layer.cursorMode = 0;
        layer.selectionAnchor = layer.selectionEnd = cell;
    } else if (cell.row >= 0 && cell.row < courseCount && size_t(cell.row) < bar.laps.size()) {
        const int64_t p = chartPosition(bar, cell.column);
        CourseLap& e = bar.laps[size_t(cell.row)];
        if (mods.ctrl) {
            e.first = int32_t(p);
        } else if (mods.alt) {
            e.second = int32_t(p);
        } else if (e.second < e.first) {
            e.first = int32_t(p), e.second = sat32(p + 1);
        } else if (e.first < e.second) {
            e.first = sat32(p + 1), e.second = int32_t(p);
        } else {
            e.first = int32_t(p), e.second = sat32(p + 1), e.turn = int32_t(p);
        }
        bar.UpdateTurnPoints();
        layer.cursorMode = 1;
        res.changed = true;
    }
    const int k = courseOfRow(bar, cell.row, courseCount);
    if (k >= 0) {
        res.fields.xIn = bar.laps[size_t(k)].first;
        res.fields.xVia = bar.laps[size_t(k)].second;
        // The course field is the row made 1-based and wrapped by courseCount: row 2 gives 3, and
        // with 4 courses row 3 gives 0.
        res.fields.y = int32_t((int64_t(cell.row) + 1) % courseCount);
    }
    return res;
}

bool chartThreadingPress(Vel& bar, ChartCell cell, int courseCount) {
    if (bar.threading.empty()) return false;
    const int64_t total = bar.threadingLength();
    if (total < 2) return false;
    const int k = courseOfRow(bar, cell.row, courseCount);
    if (k < 0) return false;
    const CourseLap& e = bar.laps[size_t(k)];
    // q is wrapped into 0..total-1. Example: total 10, column 3, threadingStart 0 and smaller lap
    // end 5 give -2, then 8.
    int64_t q = int64_t(cell.column) - bar.threadingStart - std::min(e.first, e.second);
    q %= total;
    if (q < 0) q += total;

    auto& runs = bar.threading;
    int64_t start = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const WaleState run = runs[i];
        // Runs of zero or fewer needles take no positions.
        if (run.needleCount <= 0 || q >= start + run.needleCount) {
            start += std::max<int64_t>(run.needleCount, 0);
            continue;
        }
        WaleState one = run;
        one.needleCount = 1;
        one.threaded = run.threaded ? 0 : 1;
        if (run.needleCount == 1) {
            runs[i].threaded = one.threaded;
        } else if (q == start) {
            runs[i].needleCount -= 1;
            runs.insert(runs.begin() + ptrdiff_t(i), one);
        } else if (q == start + run.needleCount - 1) {
            runs[i].needleCount -= 1;
            runs.insert(runs.begin() + ptrdiff_t(i) + 1, one);
        } else {
            // A middle needle splits the run in three: a run of 5 starting at 0 with q = 2 becomes
            // 2, the flipped 1, then 2.
            WaleState rest = run;
            rest.needleCount = int32_t(start + run.needleCount - q - 1);
            runs[i].needleCount = int32_t(q - start);
            runs.insert(runs.begin() + ptrdiff_t(i) + 1, {one, rest});
        }
        break;
    }
    // Equal neighbours merge (the later run takes the earlier one's needles); empty runs go.
    for (size_t i = 1; i < runs.size();) {
        const WaleState& a = runs[i - 1];
        WaleState& b = runs[i];
        // After the erase the merged run sits at i - 1, so a chain of equal runs folds into one.
        if (a.yarnIndex == b.yarnIndex && a.threaded == b.threaded && a.mark == b.mark) {
            b.needleCount = sat32(int64_t(b.needleCount) + a.needleCount);
            runs.erase(runs.begin() + ptrdiff_t(i) - 1);
        } else {
            ++i;
        }
    }
    std::erase_if(runs, [](const WaleState& w) { return w.needleCount == 0; });
    if (runs.empty()) runs.push_back(WaleState{});
    bar.expandThreading();
    return true;
}

bool chartRulerPress(Vel& bar, int x, int y, int gridWidth, int chartHeight, int cell) {
    const ChartCell c = chartHitTest(x, y, gridWidth, chartHeight, cell, true);
    // Only a press in row 0 moves the threading start.
    if (c.row != 0) return false;
    bar.threadingStart = c.column;
    return true;
}

bool chartRepeat(const VelLayer& layer, Vel& bar, int n, int courseCount) {
    if (layer.cursorMode != 0) return false;
    const int count = std::min<int>(courseCount, int(bar.laps.size()));
    const int64_t lo = std::min(layer.selectionAnchor.row, layer.selectionEnd.row);
    const int64_t hi = std::max(layer.selectionAnchor.row, layer.selectionEnd.row);
    if (lo < 0 || hi >= count) return false;
    const int64_t len = hi - lo + 1;
    // n == 0 repeats the block down to the last course. Example: rows 2..3 with n = 2 give end
    // min(8, count), and rows 4..7 copy rows 2, 3, 2, 3.
    const int64_t end = n == 0 ? count : std::min<int64_t>(hi + int64_t(n) * len + 1, count);
    bool changed = false;
    for (int64_t k = hi + 1; k < end; ++k) {
        bar.laps[size_t(k)] = bar.laps[size_t(lo + (k - lo) % len)];
        changed = true;
    }
    if (changed) bar.UpdateTurnPoints();
    return changed;
}

bool chartInvert(const VelLayer& layer, Vel& bar, int courseCount) {
    int lo, hi;
    if (!blockRange(layer, bar, courseCount, lo, hi)) return false;
    int64_t m = 0;
    for (int k = lo; k <= hi; ++k) {
        const CourseLap& c = bar.laps[size_t(k)];
        // m starts at 0 and takes the block's largest value. Each value v becomes m - v, so 2, 5,
        // 3 become 3, 0, 2.
        m = std::max({m, int64_t(c.first), int64_t(c.second), int64_t(c.turn)});
    }
    for (int k = lo; k <= hi; ++k) {
        CourseLap& c = bar.laps[size_t(k)];
        c.first = sat32(m - c.first), c.second = sat32(m - c.second), c.turn = sat32(m - c.turn);
    }
    return true;
}

bool chartLeftShift(const VelLayer& layer, Vel& bar, int n, int courseCount) {
    int lo, hi;
    if (!blockRange(layer, bar, courseCount, lo, hi)) return false;
    for (int k = lo; k <= hi; ++k) {
        CourseLap& c = bar.laps[size_t(k)];
        // Adds n to all three values of each course in the block, clamped to int32.
        c.first = sat32(int64_t(c.first) + n), c.second = sat32(int64_t(c.second) + n);
        c.turn = sat32(int64_t(c.turn) + n);
    }
    return true;
}

FieldText chartFieldValue(const std::string& text, int32_t& value) {
    // Anything but digits, a sign included, is Rejected; value is written only on Ok.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return FieldText::Rejected;
    // Tested after the digits, since all_of is true for an empty text.
    if (text.empty()) return FieldText::ConversionError;
    int64_t v = 0;
    for (char c : text) {
        v = v * 10 + (c - '0');
        // Stops at the first digit past int32: "2147483648" is a ConversionError.
        if (v > std::numeric_limits<int32_t>::max()) return FieldText::ConversionError;
    }
    value = int32_t(v);
    return FieldText::Ok;
}

int32_t chartClampCourseField(int32_t y, int courseCount) {
    if (y <= 0) return 1;
    return y > courseCount ? courseCount : y;
}

int chartScrollForCourse(int scrollMax, int64_t y, int courseCount) {
    if (courseCount <= 0) return scrollMax;
    // The scroll position that shows course y. Example: scrollMax 300, y 1 and 3 courses give 300
    // - 100 = 200. The product is taken in 64 bits before dividing.
    return int(std::clamp<int64_t>(scrollMax - int64_t(scrollMax) * y / courseCount, INT32_MIN, INT32_MAX));
}

int32_t chartApplyFields(VelLayer& layer, Vel& bar, int32_t xIn, int32_t xVia, int32_t y, int courseCount) {
    const int count = std::min<int>(courseCount, int(bar.laps.size()));
    if (count <= 0) return y;
    // y is 1-based and wraps. With 4 courses, y = 1 edits course 0, y = 0 edits course 3, and y =
    // 5 edits course 0.
    int64_t k = (int64_t(count) + y - 1) % count;
    if (k < 0) k += count;
    CourseLap& c = bar.laps[size_t(k)];
    c.first = xIn, c.second = xVia;
    bar.UpdateTurnPoints();
    layer.hoverCell = {sat32(int64_t(std::min(c.first, c.second)) + bar.threadingStart),
                       sat32(int64_t(y) - 1)};
    // The field's next course, wrapping to 1 after courseCount.
    return y == courseCount ? 1 : sat32(int64_t(y) + 1);
}

void syncBarFlags(VelLayer& layer, BarNaming naming, int barCount, BarBoxes& boxes) {
    // Copies each box's checks onto the bar that barOfBox names, skipping boxes with no bar.
    for (int k = 1; k <= kMaxBars; ++k) {
        const int b = barOfBox(k, naming, barCount);
        if (b < 0 || size_t(b) >= layer.bars.size()) continue;
        layer.bars[size_t(b)].showLapping = boxes.overlap[size_t(k - 1)] ? 1 : 0;
        layer.bars[size_t(b)].repeatView = boxes.repeat[size_t(k - 1)] ? 1 : 0;
    }
    for (int k = 1; k <= kMaxBars; ++k) {
        const size_t i = size_t(k - 1);
        if (k <= barCount) {
            boxes.overlapEnabled[i] = 1;
            // A repeat box is usable only while its overlap box is checked; boxes past barCount
            // are disabled and cleared.
            boxes.repeatEnabled[i] = boxes.overlap[i] ? 1 : 0;
        } else {
            boxes.overlapEnabled[i] = boxes.repeatEnabled[i] = 0;
            boxes.overlap[i] = boxes.repeat[i] = 0;
        }
    }
}

bool currentBarInRepeatView(const BarBoxes& boxes, int currentBar, BarNaming naming, int barCount) {
    const int k = boxOfBar(currentBar, naming, barCount);
    return k >= 1 && k <= kMaxBars && boxes.repeat[size_t(k - 1)] != 0;
}

ChartScroll chartScrollLayout(int chartHeight, int gridWidth, int visibleWidth, int visibleHeight) {
    // Each scroll range is content less view, never below 0.
    return {std::max(0, chartHeight - visibleHeight), std::max(0, gridWidth - visibleWidth)};
}

int chartRulerStartX(const ChartScroll& s, int horizontalPos) {
    // At the rightmost position, where pos equals the maximum, the ruler starts at 0.
    return s.horizontalMax - horizontalPos;
}

int chartRulerStartY(const ChartScroll& s, int verticalPos, int cell) {
    return cell / 2 + s.verticalMax - verticalPos;
}

ChartBandRows chartVisibleBand(int verticalPos, int visibleHeight, int chartHeight) {
    const int top = std::clamp(verticalPos, 0, std::max(0, chartHeight - 1));
    // Example: chartHeight 100, position 150 and 40 visible rows give top 99 and 1 row.
    return {top, std::max(0, std::min(visibleHeight, chartHeight - top))};
}

ChartBlitOffset chartBlitOffset(int imageWidth, int imageHeight, int bandWidth, int bandHeight) {
    // Aligns the band with the image's bottom-right corner: an image of 500 by 300 and a band of
    // 200 by 100 give 300, 200.
    return {std::max(0, imageWidth - bandWidth), std::max(0, imageHeight - bandHeight)};
}

} // namespace kentra
