#pragma once
// The short notations of the design text: lapping in chain notation, threading as runs, per-course
// values as course runs and flags as course sets. Courses are counted from 1 in every text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/vel.h"

namespace kentra {

// Where a text was refused: the byte offset in the text and what is wrong.
struct NotationError {
    size_t offset = 0;
    std::string message;
};

// Yarn letters as the threading shows them: 0 "A" .. 25 "Z", then "AA", "AB", ... (as spreadsheet
// columns). Empty for a negative index.
std::string yarnLetters(int index);
// The index of a letter name (upper or lower case), or -1 when it is not one.
int yarnIndexOfLetters(std::string_view letters);

// Chain notation of a bar's lapping, "1-0/1-2//": courses separated by "/", each as its two guide
// positions joined by "-", the repeat closed by "//". Exported in lines of coursesPerLine courses,
// each ending in "/", the last in "//".
std::vector<std::string> chainNotationLines(const std::vector<CourseLap>& laps, int coursesPerLine = 8);
// Reads the positions back; whitespace is allowed anywhere between the numbers. A negative
// position carries its sign: "-1-0", "1--2".
bool parseChainNotation(std::string_view text, std::vector<CourseLap>& laps, NotationError& error);

// Threading runs, "2A 1. 3B+": needle count, then the yarn letter of a threaded run or "." for an
// empty one (followed by the yarn it keeps when that is not A), "+" for a run with the mark set.
std::string threadingRunsText(const std::vector<WaleState>& runs, size_t from = 0, size_t count = SIZE_MAX);
bool parseThreadingRuns(std::string_view text, std::vector<WaleState>& runs, NotationError& error);

// One value per course as runs of equal values, "1-8: 1700" (a single course: "9: 1650").
std::vector<std::string> courseRunsText(const std::vector<int32_t>& values);
// One run; first and last are 1-based.
bool parseCourseRun(std::string_view text, int& first, int& last, int32_t& value, NotationError& error);

// Courses with a flag set, "3, 5-7"; a flag byte other than 0 and 1 is written "9=2" (or
// "9-10=2"). Empty when no flag is set.
std::string courseSetText(const std::vector<uint8_t>& flags);
// Sets the named courses of flags (whose size is the course count); the others stay as they are.
bool parseCourseSet(std::string_view text, std::vector<uint8_t>& flags, NotationError& error);

} // namespace kentra
