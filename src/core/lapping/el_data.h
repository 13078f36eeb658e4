#pragma once
// EL notation: a bar's lapping written as a sum of repeated groups, "(10 12) * 3 + (23 21) * 1".
// Parsing is a tolerant state machine: unusable groups and codes are dropped, never reported.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kentra {

class Vel;

// Largest repeat count of a group; larger counts are set to it after a notice. A count of 0 is
// kept: the group yields no course.
constexpr int32_t kMaxElRepeat = 2500;
// The notice the window shows for such a count (caption "Notice", OK button).
constexpr const char* kElRepeatNotice = "Too big number! reset to 2500";
// The expansion is built up to this many courses; beyond, the expanded text is cut off (it can
// never be applied: no design has that many courses).
constexpr int64_t kMaxElExpandedCourses = 100000;

struct UnitCode {
    int32_t first = 0;
    int32_t second = 0;
    bool operator==(const UnitCode&) const = default;
};

struct CodeArray {
    std::vector<UnitCode> codes;
    int count() const { return int(codes.size()); }
};

class IUnitRepeat {
public:
    virtual ~IUnitRepeat() = default;
    // The unit's codes printed back: "10" when both points are 9 or less, else "10,12"; codes
    // separated by one space.
    virtual std::string unitText() const = 0;
    virtual int32_t repeatCount() const = 0;
    // Counts above 2500 (or negative) become 2500; false then (the caller shows the notice).
    virtual bool setRepeatCount(int32_t n) = 0;
};

class ArrayUnitRepeat : public IUnitRepeat {
public:
    CodeArray unit;
    int32_t start = 0; // position of the group's "("
    int32_t end = 0;   // position just after the last digit of its count

    std::string unitText() const override;
    int32_t repeatCount() const override { return repeat_; }
    bool setRepeatCount(int32_t n) override;

private:
    int32_t repeat_ = 1;
};

// Codes of a unit text: two-digit tokens "XY" and comma pairs "A,B"; anything else is dropped.
CodeArray parseElUnit(const std::string& unit);

class TricotELData {
public:
    std::vector<std::unique_ptr<ArrayUnitRepeat>> groups;

    // Sum over the groups of code count times repeat count.
    int64_t totalCourses() const;
    // The group whose range start..end (both inclusive) holds the position, or -1.
    int groupAt(int64_t pos) const;
    // Search: the first group at which the running course sum reaches course, or -1 when the
    // course lies beyond the total.
    int groupOfCourse(int64_t course) const;
};

struct ElParseResult {
    // False when a count has more digits than a 32-bit integer holds: the caller keeps the
    // previous expansion, total and applied state.
    bool ok = true;
    // Groups whose count was set to 2500: the window shows the notice once for each.
    int countNotices = 0;
};
ElParseResult parseElText(const std::string& text, TricotELData& out);

// Expansion and total of one EL page.
struct ElExpansion {
    bool ok = true;
    int countNotices = 0;
    std::string expanded; // the printed units, each repeated count times, joined with spaces
    int64_t total = 0;
    bool cut = false; // the expansion stopped at kMaxElExpandedCourses
};
ElExpansion expandElText(const std::string& text);
// The expansion of parsed data.
void expandElData(const TricotELData& data, ElExpansion& out);

// Search for a course: the character range [start, end) to select, or false (caret to the end
// of the text, nothing selected).
bool elSearchCourse(const std::string& text, int64_t course, int32_t& start, int32_t& end);
// The popup's "Repeat" item is shown only with the caret outside every group.
bool elRepeatItemVisible(const std::string& text, int64_t caret);
// "Repeat" with n != 0: the selection S becomes "(" + S + ") * " + n. Returns the new text;
// selStart/selLength are clamped to the text.
std::string elRepeatSelection(const std::string& text, size_t selStart, size_t selLength, int64_t n);

// Apply is possible when the total equals the design's course count and the page's bar exists.
bool elApplyAllowed(int64_t total, int courseCount, int barIndex);
// Applies an expansion to a bar the way the page's Apply does: into the single-line Mode 2 field
// and then the Mode 2 memo, both with the Mode 2 rules. False when nothing was applied.
bool applyElExpansion(Vel& bar, const std::string& expanded);

// The Input Mode 3 Data window's data check: digits, spaces and commas in tokens "XY" or "A,B".
bool elDataCheck(const std::string& data);

// Edit, Undo and Redo of the Input Mode 3 Data window, acting on the active page's memo text.
class ElInputEditor {
public:
    std::string undoText;
    std::string redoText;

    // Appends "(data) * repeat" (" + " between groups) when the data passes the check.
    bool edit(std::string& memo, const std::string& data, const std::string& repeat);
    bool undo(std::string& memo);
    bool redo(std::string& memo);
};

} // namespace kentra
