/*
 * Turns a design's per-bar data into short one-line notations and reads them back. The notations
 * are chain notation for lapping, needle runs for threading, runs of equal per-course values, and
 * sets of flagged courses. Each writer has a parser that accepts what it writes, with blanks
 * allowed between tokens. The parsers share readInt and skipBlanks and stop at the first problem,
 * returning false after fail has put the byte offset and a message into the NotationError. Course
 * numbers in every text start at 1, while the vectors are indexed from 0.
 */
#include "core/design_text/design_notation.h"

#include <climits>

namespace kentra {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Leaves i at the first non-blank byte, or at t.size() when only blanks remain, so callers must
// compare i with the size before reading t[i].
void skipBlanks(std::string_view t, size_t& i) {
    while (i < t.size() && isBlank(t[i])) ++i;
}

// Returns false so a parser can report and leave in one statement; the caller's output may already
// be partly filled.
bool fail(NotationError& error, size_t offset, std::string message) {
    error.offset = offset;
    error.message = std::move(message);
    return false;
}

// An optionally signed decimal integer within int32.
bool readInt(std::string_view t, size_t& i, int32_t& value, NotationError& error, bool allowSign = true) {
    size_t start = i;
    bool negative = false;
    if (allowSign && i < t.size() && t[i] == '-') negative = true, ++i;
    if (i >= t.size() || !isDigit(t[i])) return fail(error, i, "a number is expected here");
    int64_t v = 0;
    while (i < t.size() && isDigit(t[i])) {
        v = v * 10 + (t[i] - '0');
        // Digits are summed in 64 bits, and the loop stops once the value passes INT32_MAX + 1, so
        // a long digit string cannot overflow. The + 1 lets "-2147483648" through, while a
        // positive 2147483648 is refused by the range check after the sign is applied. Both errors
        // point at the start of the number, sign included.
        if (v > int64_t(INT32_MAX) + 1) return fail(error, start, "the number is too large");
        ++i;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return fail(error, start, "the number is too large");
    value = int32_t(v);
    return true;
}

// One course prints alone, "9"; a range prints its two ends, "5-7".
std::string courseRange(int first, int last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

} // namespace

// Bijective base 26: n starts at index + 1 and one is taken off before each digit, so there is no
// zero letter. For index 27, n = 28; then 27 % 26 = 1 gives "B" and n becomes 1; then 0 gives "A",
// so the result is "AB".
std::string yarnLetters(int index) {
    if (index < 0) return {};
    std::string out;
    int64_t n = int64_t(index) + 1;
    while (n > 0) {
        --n;
        out.insert(out.begin(), char('A' + n % 26));
        n /= 26;
    }
    return out;
}

// The inverse of yarnLetters, and case-insensitive: "ab" gives 1 * 26 + 2 = 28, so index 27. At
// most six letters are taken, which keeps n far inside 64 bits. Empty text or any non-letter gives
// -1.
int yarnIndexOfLetters(std::string_view letters) {
    if (letters.empty() || letters.size() > 6) return -1;
    int64_t n = 0;
    for (char c : letters) {
        if (!isLetter(c)) return -1;
        char u = c >= 'a' ? char(c - 'a' + 'A') : c;
        n = n * 26 + (u - 'A' + 1);
    }
    return n - 1 > INT32_MAX ? -1 : int(n - 1);
}

// Each course is written "first-second/". A line is closed after coursesPerLine courses only when
// another course follows, so the last line gets the extra "/" that makes the closing "//". With
// laps (1,0),(1,2) and the default 8 the result is "1-0/1-2//"; with coursesPerLine 1 it is "1-0/"
// and "1-2//". A coursesPerLine of 0 or less never matches the count, so every course stays on one
// line.
std::vector<std::string> chainNotationLines(const std::vector<CourseLap>& laps, int coursesPerLine) {
    std::vector<std::string> lines;
    std::string line;
    int inLine = 0;
    for (size_t c = 0; c < laps.size(); ++c) {
        line += std::to_string(laps[c].first) + "-" + std::to_string(laps[c].second) + "/";
        if (++inLine == coursesPerLine && c + 1 < laps.size()) {
            lines.push_back(line);
            line.clear();
            inLine = 0;
        }
    }
    line += "/";
    lines.push_back(line);
    return lines;
}

// Reads "a-b" courses separated by "/". The text may end right after a course, after a single "/",
// or after the closing "//". Because readInt takes a leading "-", "-1-0" reads -1 and 0, and
// "1--2" reads 1 and -2. laps is cleared first. A course beyond kMaxCourses is refused at the end
// of that course.
bool parseChainNotation(std::string_view t, std::vector<CourseLap>& laps, NotationError& error) {
    laps.clear();
    size_t i = 0;
    skipBlanks(t, i);
    while (i < t.size()) {
        CourseLap lap;
        if (!readInt(t, i, lap.first, error)) return false;
        skipBlanks(t, i);
        if (i >= t.size() || t[i] != '-')
            return fail(error, i, "\"-\" is expected between the two guide positions of a course");
        ++i;
        skipBlanks(t, i);
        if (!readInt(t, i, lap.second, error)) return false;
        if (laps.size() >= size_t(kMaxCourses))
            return fail(error, i, "a repeat holds at most " + std::to_string(kMaxCourses) + " courses");
        laps.push_back(lap);
        skipBlanks(t, i);
        if (i >= t.size()) break;
        if (t[i] != '/') return fail(error, i, "\"/\" is expected after a course");
        ++i;
        skipBlanks(t, i);
        // A second "/" right after the first closes the repeat; only blanks may follow it.
        if (i < t.size() && t[i] == '/') {
            ++i;
            skipBlanks(t, i);
            if (i < t.size()) return fail(error, i, "nothing may follow the end of the repeat \"//\"");
            break;
        }
    }
    // Empty or all-blank text ends here and is reported at offset 0.
    if (laps.empty()) return fail(error, 0, "the lapping holds no course");
    return true;
}

// Writes the runs from index from, at most count of them, separated by single spaces; a from past
// the end gives an empty text. A threaded run is its needle count and yarn letter, "2A". An empty
// run writes "." and adds its yarn letter only when the yarn is not index 0, so {1 needle, not
// threaded, yarn 2, mark 1} becomes "1.C+".
std::string threadingRunsText(const std::vector<WaleState>& runs, size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < runs.size() && i - from < count; ++i) {
        const WaleState& w = runs[i];
        if (!out.empty()) out += ' ';
        out += std::to_string(w.needleCount);
        if (w.threaded) {
            out += yarnLetters(w.yarnIndex);
        } else {
            out += '.';
            if (w.yarnIndex != 0) out += yarnLetters(w.yarnIndex);
        }
        // A threaded byte or a mark other than 0 and 1 keeps its value.
        if (w.threaded > 1) out += "#" + std::to_string(w.threaded);
        if (w.mark == 1) out += '+';
        if (w.mark > 1) out += "+" + std::to_string(w.mark);
    }
    return out;
}

// Appends to runs without clearing them. Each run is a signed needle count, an optional ".",
// optional letters, an optional "#value", and "+" or "+value". A run must be followed by a blank
// or the end, so "2A3B" is refused at the "3".
bool parseThreadingRuns(std::string_view t, std::vector<WaleState>& runs, NotationError& error) {
    size_t i = 0;
    skipBlanks(t, i);
    while (i < t.size()) {
        WaleState w;
        if (!readInt(t, i, w.needleCount, error)) return false;
        size_t letterStart = i;
        if (i < t.size() && t[i] == '.') {
            w.threaded = 0;
            letterStart = ++i;
        }
        while (i < t.size() && isLetter(t[i])) ++i;
        // Without letters, an empty run (one after ".") keeps yarn 0, but a run whose threaded
        // value is nonzero needs a letter.
        if (i == letterStart) {
            if (w.threaded) return fail(error, i, "a yarn letter or \".\" (empty guide) is expected here");
            w.yarnIndex = 0;
        } else {
            w.yarnIndex = yarnIndexOfLetters(t.substr(letterStart, i - letterStart));
            if (w.yarnIndex < 0) return fail(error, letterStart, "not a yarn letter");
        }
        if (i < t.size() && t[i] == '#') {
            ++i;
            int32_t v = 0;
            if (!readInt(t, i, v, error, false)) return false;
            // Values 0 and 1 are already expressed by "." and a plain letter, so "#" carries only
            // 2 to 255, which fits the uint8_t.
            if (v < 2 || v > 255) return fail(error, i, "a threaded value of 2 to 255 is expected");
            w.threaded = uint8_t(v);
        }
        if (i < t.size() && t[i] == '+') {
            ++i;
            w.mark = 1;
            // A bare "+" means mark 1; digits after it must give 2 to 255, the same split
            // threadingRunsText writes.
            if (i < t.size() && isDigit(t[i])) {
                int32_t v = 0;
                if (!readInt(t, i, v, error, false)) return false;
                if (v < 2 || v > 255) return fail(error, i, "a mark value of 2 to 255 is expected");
                w.mark = uint8_t(v);
            }
        }
        if (i < t.size() && !isBlank(t[i])) return fail(error, i, "a space is expected between two runs");
        runs.push_back(w);
        skipBlanks(t, i);
    }
    return true;
}

// Groups neighbouring equal values into one line each: {1700, 1700, 1650} gives "1-2: 1700" and
// "3: 1650". An empty vector gives no lines.
std::vector<std::string> courseRunsText(const std::vector<int32_t>& values) {
    std::vector<std::string> out;
    size_t c = 0;
    while (c < values.size()) {
        size_t e = c;
        while (e + 1 < values.size() && values[e + 1] == values[c]) ++e;
        out.push_back(courseRange(int(c + 1), int(e + 1)) + ": " + std::to_string(values[c]));
        c = e + 1;
    }
    return out;
}

// Reads "first-last: value" or "n: value". The course bounds are unsigned; the value may carry a
// sign. first and last are written only on success. Course 0 and a reversed range are reported at
// offset 0, the start of the text.
bool parseCourseRun(std::string_view t, int& first, int& last, int32_t& value, NotationError& error) {
    size_t i = 0;
    skipBlanks(t, i);
    int32_t a = 0, b = 0;
    if (!readInt(t, i, a, error, false)) return false;
    b = a;
    skipBlanks(t, i);
    if (i < t.size() && t[i] == '-') {
        ++i;
        skipBlanks(t, i);
        if (!readInt(t, i, b, error, false)) return false;
        skipBlanks(t, i);
    }
    if (a < 1) return fail(error, 0, "courses are counted from 1");
    if (b < a) return fail(error, 0, "the run ends before it starts");
    if (i >= t.size() || t[i] != ':') return fail(error, i, "\":\" is expected before the value");
    ++i;
    skipBlanks(t, i);
    if (!readInt(t, i, value, error)) return false;
    skipBlanks(t, i);
    if (i < t.size()) return fail(error, i, "nothing may follow the value");
    first = a;
    last = b;
    return true;
}

// Courses with flag 0 are skipped. Neighbouring courses with the same nonzero flag form one range,
// and a flag other than 1 is appended as "=value". Flags {0, 1, 1, 0, 2} give "2-3, 5=2".
std::string courseSetText(const std::vector<uint8_t>& flags) {
    std::string out;
    size_t c = 0;
    while (c < flags.size()) {
        if (flags[c] == 0) {
            ++c;
            continue;
        }
        size_t e = c;
        while (e + 1 < flags.size() && flags[e + 1] == flags[c]) ++e;
        if (!out.empty()) out += ", ";
        out += courseRange(int(c + 1), int(e + 1));
        if (flags[c] != 1) out += "=" + std::to_string(flags[c]);
        c = e + 1;
    }
    return out;
}

// Entries "n" or "a-b", each with an optional "=value" of 0 to 255 (default 1), are separated by
// commas. Each entry is applied as soon as it is read, so a later entry overrides an earlier one.
// On a failure, the entries before it have already changed flags. Courses must lie within 1 to
// flags.size(): with 10 flags, "9-12" is refused at the entry's start. Empty text changes nothing.
bool parseCourseSet(std::string_view t, std::vector<uint8_t>& flags, NotationError& error) {
    size_t i = 0;
    skipBlanks(t, i);
    while (i < t.size()) {
        size_t start = i;
        int32_t a = 0, b = 0, v = 1;
        if (!readInt(t, i, a, error, false)) return false;
        b = a;
        skipBlanks(t, i);
        if (i < t.size() && t[i] == '-') {
            ++i;
            skipBlanks(t, i);
            if (!readInt(t, i, b, error, false)) return false;
            skipBlanks(t, i);
        }
        if (i < t.size() && t[i] == '=') {
            ++i;
            skipBlanks(t, i);
            size_t vs = i;
            if (!readInt(t, i, v, error, false)) return false;
            if (v > 255) return fail(error, vs, "a flag value is at most 255");
            skipBlanks(t, i);
        }
        if (a < 1 || b > int32_t(flags.size()) || b < a)
            return fail(error, start,
                        "courses " + courseRange(a, b) + " are not within 1-" + std::to_string(flags.size()));
        for (int32_t c = a; c <= b; ++c) flags[size_t(c - 1)] = uint8_t(v);
        if (i >= t.size()) break;
        if (t[i] != ',') return fail(error, i, "\",\" is expected between two entries");
        ++i;
        skipBlanks(t, i);
    }
    return true;
}

} // namespace kentra
