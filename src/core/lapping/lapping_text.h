#pragma once
// The text forms of a bar's lapping: Mode 1 lines (one course a line, also the layer file),
// Mode 2 texts (a whole bar on one line), with their tolerant parse rules.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/document/vel.h"
#include "core/io/file_io.h"

namespace kentra {

// --- Mode 1 ---
// One line per course: "first second", padding to a common column for 3 to 5 characters, then
// "(course)".
std::string mode1Line(const CourseLap& lap, int course);
std::vector<std::string> mode1Lines(const Vel& bar);
// Memo text split into lines as a memo holds them: CR LF, LF or CR end a line; a final line
// break adds no empty line.
std::vector<std::string> splitMemoLines(const std::string& text);
// Lines joined with CR LF, each line ended.
std::string joinMemoLines(const std::vector<std::string>& lines);
// "OK.": line i gives course i its first and second as "%d %d" reads them (a missing number
// leaves its value); reading stops at the first missing line; turn points are recomputed.
// Returns the number of lines read.
int applyMode1Lines(Vel& bar, const std::vector<std::string>& lines);

// Status panel text: "Line : " and the 1-based caret line.
std::string mode1StatusText(int caretLine);

// --- layer files (*.lay) ---
// Layer files beyond this size are refused.
constexpr uint64_t kMaxLayerFileBytes = 16u << 20;
// Parses a layer file's bytes into memo lines.
std::vector<std::string> parseLayerFile(const uint8_t* data, size_t size);
ReadStatus readLayerFile(const std::string& path, std::vector<std::string>& lines);
// Writes the lines, each ended by CR LF, atomically.
ReadStatus writeLayerFile(const std::string& path, const std::vector<std::string>& lines);

// --- Mode 2 ---
// A bar's lapping on one line, per course: first and second written together when both are single
// digits, else separated by a comma ("12,3"), then one space. Reads back to the same lapping.
std::string mode2Text(const Vel& bar);
// The Mode 2 box (1..6) of a bar and its caption: boxOfBar, barOfBox and barCaption
// (core/document/bar_naming.h).

// The token rule: one token's text (up to 16 characters) into a (first, second) pair.
std::pair<int32_t, int32_t> mode2TokenPair(const std::string& token);
// Tokens of a Mode 2 memo text (separator pass; at most maxTokens).
std::vector<std::string> mode2MemoTokens(const std::string& text, int maxTokens);
// Tokens of a single-line Mode 2 field: every separator is a boundary (at most maxTokens).
std::vector<std::string> mode2FieldTokens(const std::string& text, int maxTokens);
// Pairs of the tokens, repeated cyclically over the bar's courses; turn points recomputed.
// False (bar unchanged) when there are no tokens.
bool applyMode2Tokens(Vel& bar, const std::vector<std::string>& tokens);
bool applyMode2Memo(Vel& bar, const std::string& text);
bool applyMode2Field(Vel& bar, const std::string& text);

// --- checks before applying a typed text ---
// Why a typed lapping text is refused: a Mode 2 token longer than one course can be written in
// (16 characters), or a guide position outside kLapPositionRange (core/document/machine_limits.h).
struct LappingTextProblem {
    enum class Kind { None, TooLong, OutOfRange };
    Kind kind = Kind::None;
    std::string text; // the Mode 2 token or the Mode 1 line, as typed
    int line = 0;     // Mode 1: the 1-based line; 0 for Mode 2
    explicit operator bool() const { return kind != Kind::None; }
};
// The first token that would not give a sane course; None when every token does.
LappingTextProblem mode2Problem(const std::vector<std::string>& tokens);
// The first of the lines that "OK." would read (at most `courses`) holding a number outside the
// range.
LappingTextProblem mode1Problem(const std::vector<std::string>& lines, size_t courses);

// Reads a number as C's "%d" does: leading white space, an optional sign, digits (saturated).
// False when no digit follows.
bool scanDecimal(const char* s, size_t n, size_t& pos, int32_t& value);

} // namespace kentra
