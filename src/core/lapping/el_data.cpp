/*
 * Parses EL text, a sum of parenthesised code units each followed by "* count", into TricotELData
 * groups that remember their source span, then measures, expands and searches those groups.
 * parseElText drives a character state machine; parseElUnit reads each unit's codes and
 * setRepeatCount stores its count. expandElText, elSearchCourse and elRepeatItemVisible each parse
 * the text afresh and work on the groups that result. Applying an expansion hands the string to
 * the Mode 2 readers of lapping_text. ElInputEditor builds EL text by appending checked groups and
 * keeps one undo and one redo snapshot.
 */
#include "core/lapping/el_data.h"

#include <algorithm>
#include <limits>

#include "core/document/vel.h"
#include "core/lapping/lapping_text.h"

namespace kentra {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal digits into an int32; false when they do not fit.
bool digitsValue(const std::string& s, int32_t& v) {
    // The sum is kept in 64 bits so the check after each digit catches overflow before it wraps:
    // "2147483648" fails at its last digit. An empty string sets v to 0 yet returns false.
    int64_t x = 0;
    for (char c : s) {
        x = x * 10 + (c - '0');
        if (x > std::numeric_limits<int32_t>::max()) return false;
    }
    v = int32_t(x);
    return !s.empty();
}

std::string codeText(const UnitCode& c) {
    // Example: {1,2} prints as "12" and {12,3} as "12,3".
    if (c.first >= 0 && c.first <= 9 && c.second >= 0 && c.second <= 9)
        return std::to_string(c.first) + std::to_string(c.second);
    return std::to_string(c.first) + "," + std::to_string(c.second);
}

} // namespace

std::string ArrayUnitRepeat::unitText() const {
    std::string s;
    for (size_t i = 0; i < unit.codes.size(); ++i) {
        if (i) s += ' ';
        s += codeText(unit.codes[i]);
    }
    return s;
}

bool ArrayUnitRepeat::setRepeatCount(int32_t n) {
    // "* 0" asks for no repeat: the group stays and yields no course.
    if (n == 0) {
        repeat_ = 0;
        return true;
    }
    // A negative count lands here too and becomes 2500, the same as one over the limit.
    if (n < 0 || n > kMaxElRepeat) {
        repeat_ = kMaxElRepeat;
        return false;
    }
    repeat_ = n;
    return true;
}

CodeArray parseElUnit(const std::string& unit) {
    CodeArray out;
    // First collects digits before a comma, Second those after it; a character that is neither
    // digit nor comma ends a token and is itself consumed.
    enum { Outside, First, Second } state = Outside;
    std::string a, b;
    auto endToken = [&] {
        if (state == First) {
            // Without a comma only exactly two digits make a code, one digit each: "12" gives
            // {1,2}, while "1" and "123" are dropped.
            if (a.size() == 2) out.codes.push_back({a[0] - '0', a[1] - '0'});
        } else if (state == Second && !b.empty()) {
            int32_t x, y;
            if (digitsValue(a, x) && digitsValue(b, y)) out.codes.push_back({x, y});
        }
        state = Outside;
        a.clear(), b.clear();
    };
    for (char c : unit) {
        switch (state) {
        case Outside:
            if (isDigit(c)) state = First, a = c;
            break;
        case First:
            if (isDigit(c))
                a += c;
            else if (c == ',')
                state = Second;
            else
                endToken();
            break;
        case Second:
            if (isDigit(c))
                b += c;
            else
                endToken();
            break;
        }
    }
    endToken();
    return out;
}

int64_t TricotELData::totalCourses() const {
    int64_t t = 0;
    for (const auto& g : groups) t += int64_t(g->unit.count()) * g->repeatCount();
    return t;
}

int TricotELData::groupAt(int64_t pos) const {
    for (size_t i = 0; i < groups.size(); ++i)
        if (pos >= groups[i]->start && pos <= groups[i]->end) return int(i);
    return -1;
}

int TricotELData::groupOfCourse(int64_t course) const {
    int64_t sum = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        sum += int64_t(groups[i]->unit.count()) * groups[i]->repeatCount();
        // Example: groups of 2 codes x3 and 2 codes x1 give running sums 6 and 8, so course 6 is
        // group 0 and course 7 group 1; a course of 0 or less matches the first group.
        if (sum >= course) return int(i);
    }
    return -1;
}

ElParseResult parseElText(const std::string& text, TricotELData& out) {
    ElParseResult res;
    out.groups.clear();
    // States: 0 outside a group, 1 inside its parentheses, 2 after ')' waiting for '*', 3 reading
    // the count.
    int state = 0;
    std::string unit, count;
    int32_t start = 0, end = 0;
    auto finish = [&] {
        // A group whose '*' has no digit after it is dropped without notice.
        if (count.empty()) return;
        int32_t n;
        // An overflowing count fails the whole parse: the loop stops and the groups already built
        // are cleared below.
        if (!digitsValue(count, n)) {
            res.ok = false;
            return;
        }
        auto g = std::make_unique<ArrayUnitRepeat>();
        g->unit = parseElUnit(unit);
        g->start = start, g->end = end;
        if (!g->setRepeatCount(n)) ++res.countNotices;
        out.groups.push_back(std::move(g));
    };
    for (size_t i = 0; i < text.size() && res.ok; ++i) {
        const char c = text[i];
        if (state == 3) {
            if (c == '+') {
                finish();
                state = 0;
            } else if (isDigit(c)) {
                count += c;
                end = int32_t(std::min<size_t>(i + 1, INT32_MAX));
            }
            continue;
        }
        // A '+' before the count abandons the group being read, even inside parentheses, so "(1+2)
        // * 3" yields no group.
        if (c == '+') {
            state = 0;
            continue;
        }
        if (state == 0) {
            if (c == '(') unit.clear(), start = int32_t(std::min<size_t>(i, INT32_MAX)), state = 1;
        } else if (state == 1) {
            if (c == ')')
                state = 2;
            else
                unit += c;
        } else if (c == '*') {
            count.clear();
            state = 3;
        }
    }
    // The last group has no '+' after it, so it is finished here.
    if (state == 3 && res.ok) finish();
    if (!res.ok) out.groups.clear();
    return res;
}

void expandElData(const TricotELData& data, ElExpansion& out) {
    out.expanded.clear();
    out.total = data.totalCourses();
    out.cut = false;
    int64_t built = 0;
    for (const auto& g : data.groups) {
        const std::string unit = g->unitText();
        if (unit.empty()) continue;
        for (int32_t r = 0; r < g->repeatCount(); ++r) {
            // The limit is checked before each whole unit, so the text ends on a unit boundary:
            // with 3-code units and 99999 built, the next would reach 100002 and the expansion
            // stops while total still counts every course.
            if (built + g->unit.count() > kMaxElExpandedCourses) {
                out.cut = true;
                return;
            }
            if (!out.expanded.empty()) out.expanded += ' ';
            out.expanded += unit;
            built += g->unit.count();
        }
    }
}

ElExpansion expandElText(const std::string& text) {
    ElExpansion out;
    TricotELData data;
    const ElParseResult r = parseElText(text, data);
    out.ok = r.ok;
    out.countNotices = r.countNotices;
    if (r.ok) expandElData(data, out);
    return out;
}

bool elSearchCourse(const std::string& text, int64_t course, int32_t& start, int32_t& end) {
    TricotELData data;
    if (!parseElText(text, data).ok) return false;
    const int g = data.groupOfCourse(course);
    if (g < 0) return false;
    start = data.groups[size_t(g)]->start;
    end = data.groups[size_t(g)]->end;
    return true;
}

bool elRepeatItemVisible(const std::string& text, int64_t caret) {
    TricotELData data;
    // The result is ignored: a failed parse leaves no groups, so the item is then shown.
    parseElText(text, data);
    return data.groupAt(caret) < 0;
}

std::string elRepeatSelection(const std::string& text, size_t selStart, size_t selLength, int64_t n) {
    if (n == 0) return text;
    selStart = std::min(selStart, text.size());
    selLength = std::min(selLength, text.size() - selStart);
    // Example: "10 12" fully selected with n = 3 becomes "(10 12) * 3"; a negative n is written
    // with its sign.
    return text.substr(0, selStart) + "(" + text.substr(selStart, selLength) + ") * " + std::to_string(n) +
           text.substr(selStart + selLength);
}

bool elApplyAllowed(int64_t total, int courseCount, int barIndex) {
    return barIndex >= 0 && total == courseCount;
}

bool applyElExpansion(Vel& bar, const std::string& expanded) {
    // Both calls always run, the memo reader after the field reader, so when both succeed the bar
    // keeps the memo reader's pairs.
    const bool field = applyMode2Field(bar, expanded);
    const bool memo = applyMode2Memo(bar, expanded);
    return field || memo;
}

bool elDataCheck(const std::string& data) {
    char prev = 0;
    size_t tokenStart = 0;
    auto tokenOk = [&](size_t from, size_t to) {
        // Token examples: "12" and "10,12" pass; "1", "123" and "1,2,3" fail; the empty token
        // between two spaces passes.
        const size_t len = to - from;
        if (len == 0) return true;
        if (len == 1) return false;
        const auto commas = std::count(data.begin() + ptrdiff_t(from), data.begin() + ptrdiff_t(to), ',');
        if (commas >= 2) return false;
        return !(commas == 0 && len > 2);
    };
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (!isDigit(c) && c != ' ' && c != ',') return false;
        // A comma may not start the text or follow a space, and a space may not follow a comma, so
        // ",12" and "12, 3" fail.
        if (c == ',' && (i == 0 || prev == ' ')) return false;
        if (c == ' ' && prev == ',') return false;
        if (c == ' ') {
            if (!tokenOk(tokenStart, i)) return false;
            tokenStart = i + 1;
        }
        prev = c;
    }
    return tokenOk(tokenStart, data.size());
}

bool ElInputEditor::edit(std::string& memo, const std::string& data, const std::string& repeat) {
    if (!elDataCheck(data)) return false;
    undoText = memo;
    // Example: an empty memo with data "12 34" and repeat "3" becomes "(12 34) * 3"; a further
    // edit with "56" and "2" gives "(12 34) * 3 + (56) * 2".
    memo += (memo.empty() ? "(" : " + (") + data + ") * " + repeat;
    return true;
}

bool ElInputEditor::undo(std::string& memo) {
    // One snapshot each way: undo restores the memo saved by the last edit or redo, and a second
    // undo then finds the memo unchanged and returns false.
    if (memo == undoText) return false;
    redoText = memo;
    memo = undoText;
    return true;
}

bool ElInputEditor::redo(std::string& memo) {
    if (memo == redoText) return false;
    undoText = memo;
    memo = redoText;
    return true;
}

} // namespace kentra
