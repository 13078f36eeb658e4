#pragma once
// What the lapping chart computes for the mouse, the entry fields, the check boxes and the block
// operations. The window stores the undo step, calls these, and redraws.
#include <array>
#include <cstdint>
#include <string>

#include "core/document/bar_naming.h"
#include "core/document/vel_layer.h"

namespace kentra {

struct ChartModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altOrCtrl() const { return alt || ctrl; }
};

// --- hit-testing ---
// gridWidth: the grid bitmap's width R; chartHeight: B; (x, y): pointer on the chart image plus
// the scroll positions. Integer divisions truncate toward zero; row 0 is course 1.
ChartCell chartHitTest(int x, int y, int gridWidth, int chartHeight, int cell, bool halfCellSnap);
// The needle position a column stands for on a bar: column - threadingStart (saturated).
int32_t chartPosition(const Vel& bar, int column);
// The status bar text while the pointer moves; label is entry 1 of the Design language section.
std::string chartStatusText(int x, int y, int gridWidth, int chartHeight, int cell, bool altOrCtrl,
                            const std::string& label);

// --- pointer move and press ---
// Pointer move: cursor mode and selection end. True when hoverCell changed (cursor repaint).
bool chartPointerMove(VelLayer& layer, const Vel& currentBar, bool currentInRepeatView, ChartCell cell,
                      bool shift);

// Entry-field values after a press: the pressed course's points and the course field.
struct ChartFields {
    int32_t xIn = 0;  // edXIn: first
    int32_t xVia = 0; // edXVia: second
    int32_t y = 0;    // edY: (row + 1) mod courseCount
};
struct LappingPressResult {
    bool acted = false;   // false when the bar's lapping is hidden (nothing happened)
    bool changed = false; // lapping changed (turn points recomputed)
    ChartFields fields;
};
// Lapping edit by press on a bar not in repeat view (left button). Shift starts a selection;
// otherwise Ctrl sets first, Alt sets second, a plain click toggles the overlap direction.
LappingPressResult chartLappingPress(VelLayer& layer, Vel& bar, ChartCell cell, ChartModifiers mods,
                                     int courseCount);
// Threading edit by press on a bar in repeat view: flips the needle under the pointer, splitting
// and merging runs. False when nothing changed (no runs, or fewer than 2 needles).
bool chartThreadingPress(Vel& bar, ChartCell cell, int courseCount);
// Ruler press: the point is hit-tested with the half-cell shift; on row 0 the bar's threading
// start becomes the column. True when it changed.
bool chartRulerPress(Vel& bar, int x, int y, int gridWidth, int chartHeight, int cell);

// --- block operations (current bar) ---
// Repeat n times the selected rows (cursor mode 0 only); n = 0 fills to the last course.
bool chartRepeat(const VelLayer& layer, Vel& bar, int n, int courseCount);
// Invert: v -> M - v, M the largest of 0 and every value in range (selection rows in mode 0, all
// courses in mode 1, nothing in mode 2).
bool chartInvert(const VelLayer& layer, Vel& bar, int courseCount);
// Left Shift: n added to first, second and turn over the same range as Invert.
bool chartLeftShift(const VelLayer& layer, Vel& bar, int n, int courseCount);

// --- entry fields ---
// A field's text is accepted when it is decimal digits alone. Empty text (or too many digits for
// an int) fails the integer conversion: the caller shows its conversion error.
enum class FieldText { Ok, Rejected, ConversionError };
FieldText chartFieldValue(const std::string& text, int32_t& value);
// edY Enter: values <= 0 become 1, values above courseCount become courseCount.
int32_t chartClampCourseField(int32_t y, int courseCount);
// Vertical scroll position that shows course y: max - max * y / courseCount.
int chartScrollForCourse(int scrollMax, int64_t y, int courseCount);
// edXVia Enter: course (courseCount + y - 1) mod courseCount gets first xIn and second xVia; turn
// points recomputed; hoverCell moves there. Returns the next Y (y + 1, or 1 after the last course).
int32_t chartApplyFields(VelLayer& layer, Vel& bar, int32_t xIn, int32_t xVia, int32_t y, int courseCount);

// --- overlap and repeat boxes ---
// Box number k (1..6) is the number of a bar's name (barOfBox, boxOfBar).
struct BarBoxes {
    std::array<uint8_t, 6> overlap{1, 1, 1, 1, 1, 1};
    std::array<uint8_t, 6> repeat{};
    std::array<uint8_t, 6> overlapEnabled{};
    std::array<uint8_t, 6> repeatEnabled{};
};
// SyncBarFlags: box states into the bars' showLapping and repeatView, then the enabled states for
// the visible set (boxes beyond the bar count disabled and unchecked).
void syncBarFlags(VelLayer& layer, BarNaming naming, int barCount, BarBoxes& boxes);
// Whether the current bar is in repeat view: its repeat box in the visible set.
bool currentBarInRepeatView(const BarBoxes& boxes, int currentBar, BarNaming naming, int barCount);

// --- scrolling and layout ---
struct ChartScroll {
    int verticalMax = 0;
    int horizontalMax = 0;
};
// Layout pass: maxima for the visible area (both at least 0); scroll bars start at their maxima.
ChartScroll chartScrollLayout(int chartHeight, int gridWidth, int visibleWidth, int visibleHeight);
// Ruler origins for scroll positions.
int chartRulerStartX(const ChartScroll& s, int horizontalPos);
int chartRulerStartY(const ChartScroll& s, int verticalPos, int cell);
// The logical rows of the visible band for a vertical scroll position.
struct ChartBandRows {
    int top = 0;
    int height = 0;
};
ChartBandRows chartVisibleBand(int verticalPos, int visibleHeight, int chartHeight);
// Where the band goes on the chart image: right- and bottom-aligned when it is smaller.
struct ChartBlitOffset {
    int x = 0;
    int y = 0;
};
ChartBlitOffset chartBlitOffset(int imageWidth, int imageHeight, int bandWidth, int bandHeight);

} // namespace kentra
