/*
 * Converts a bar's lapping, each course's first and second values, to and from text: Mode 1 lines
 * with one course each, also stored as layer files, and Mode 2 texts where each token is one
 * course. The readers are tolerant: scanDecimal reads numbers as C's %d does, mode2MemoTokens and
 * mode2FieldTokens split text into tokens, mode2TokenPair turns a token into a pair and
 * applyMode2Tokens spreads the pairs over the courses. The apply functions write the bar's laps
 * and then call UpdateTurnPoints; the problem checks run the same readers without touching the
 * bar, so they judge exactly what applying would write.
 */
#include "core/lapping/lapping_text.h"

#include "core/document/machine_limits.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kentra {

namespace {

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

bool isSpace(int c) {
    // Space plus tab through carriage return, the white space of the C locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Mode 2 separators: everything but the digits and the comma.
bool isSeparator(int c) {
    return !isDigit(c) && c != ',';
}

// A part of a token read with "%d"; at most 7 characters count, no number reads as 0.
int32_t readPart(const std::string& token, size_t from, size_t to) {
    to = std::min(to, token.size());
    if (from >= to) return 0;
    // Example: from 0 in "12345678" only "1234567" is read; a part starting with a non-digit such
    // as ",5" gives 0.
    to = std::min(to, from + 7);
    size_t pos = 0;
    int32_t v = 0;
    return scanDecimal(token.data() + from, to - from, pos, v) ? v : 0;
}

} // namespace

bool scanDecimal(const char* s, size_t n, size_t& pos, int32_t& value) {
    size_t i = pos;
    while (i < n && isSpace(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i] == '-', ++i;
    if (i >= n || !isDigit(static_cast<unsigned char>(s[i]))) return false;
    int64_t v = 0;
    while (i < n && isDigit(static_cast<unsigned char>(s[i]))) {
        // Growth stops once v passes INT32_MAX + 1 while digits are still consumed; that extra one
        // lets "-2147483648" come out exact, and the clamp below saturates larger magnitudes.
        if (v <= int64_t(std::numeric_limits<int32_t>::max()) + 1) v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (neg) v = -v;
    value = int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    pos = i;
    return true;
}

// --- Mode 1 ---

std::string mode1Line(const CourseLap& lap, int course) {
    std::string s = std::to_string(lap.first) + " " + std::to_string(lap.second);
    // Examples: "3 4" gets 16 spaces, "12 3" 14, "12 34" 12; six characters or more get none.
    switch (s.size()) {
    case 3:
        s.append(16, ' ');
        break;
    case 4:
        s.append(14, ' ');
        break;
    case 5:
        s.append(12, ' ');
        break;
    default:
        break;
    }
    return s + "(" + std::to_string(course) + ")";
}

std::vector<std::string> mode1Lines(const Vel& bar) {
    std::vector<std::string> lines;
    lines.reserve(bar.laps.size());
    for (size_t i = 0; i < bar.laps.size(); ++i) lines.push_back(mode1Line(bar.laps[i], int(i) + 1));
    return lines;
}

std::vector<std::string> splitMemoLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    size_t i = 0;
    bool open = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(cur));
            cur.clear();
            open = false;
            // A CR LF pair counts as one break, so "a\r\n\r\nb" gives "a", "", "b"; a lone CR or
            // LF each end a line.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        cur += c;
        open = true;
        ++i;
    }
    // Only text after the last break forms a further line: "" gives no lines and "x\n" gives just
    // "x".
    if (open) lines.push_back(std::move(cur));
    return lines;
}

std::string joinMemoLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

int applyMode1Lines(Vel& bar, const std::vector<std::string>& lines) {
    int read = 0;
    // read counts every visited line, even one without a number, so it ends as the smaller of the
    // course and line counts.
    for (size_t i = 0; i < bar.laps.size() && i < lines.size(); ++i, ++read) {
        const std::string& l = lines[i];
        size_t pos = 0;
        int32_t v;
        // A line with no leading number leaves its course unchanged; a missing second number
        // leaves only the second.
        if (!scanDecimal(l.data(), l.size(), pos, v)) continue;
        bar.laps[i].first = v;
        if (scanDecimal(l.data(), l.size(), pos, v)) bar.laps[i].second = v;
    }
    // Runs even when no line was read.
    bar.UpdateTurnPoints();
    return read;
}

std::string mode1StatusText(int caretLine) {
    return "Line : " + std::to_string(caretLine);
}

// --- layer files ---

std::vector<std::string> parseLayerFile(const uint8_t* data, size_t size) {
    if (!data || size == 0) return {};
    return splitMemoLines(std::string(reinterpret_cast<const char*>(data), size));
}

ReadStatus readLayerFile(const std::string& path, std::vector<std::string>& lines) {
    std::vector<uint8_t> bytes;
    const ReadStatus r = readWholeFile(path, bytes, kMaxLayerFileBytes);
    // On failure lines is left untouched.
    if (r != ReadStatus::Ok) return r;
    lines = parseLayerFile(bytes.data(), bytes.size());
    return ReadStatus::Ok;
}

ReadStatus writeLayerFile(const std::string& path, const std::vector<std::string>& lines) {
    const std::string text = joinMemoLines(lines);
    return saveFileAtomic(path, text.data(), text.size());
}

// --- Mode 2 ---

std::string mode2Text(const Vel& bar) {
    std::string s;
    for (const CourseLap& l : bar.laps) {
        s += std::to_string(l.first);
        // Two single digits read back by halves; a longer value needs the comma, or "0,25" written
        // as "025" would read back as 0-2... and 2-5.
        if (l.first < 0 || l.first > 9 || l.second < 0 || l.second > 9) s += ',';
        s += std::to_string(l.second);
        s += ' ';
    }
    return s;
}

std::pair<int32_t, int32_t> mode2TokenPair(const std::string& tokenText) {
    // Only the first 16 characters count; mode2Problem reports longer tokens instead.
    const std::string token = tokenText.substr(0, 16);
    const size_t L = token.size();
    const size_t comma = token.rfind(',');
    // The last comma splits the token: "1,2,3" reads "1,2" as 1, since reading stops at the comma,
    // and "3" as 3. A comma at index 0 falls through to splitting by length.
    if (comma != std::string::npos && comma >= 1)
        return {readPart(token, 0, comma), readPart(token, comma + 1, L)};
    const size_t h = L / 2;
    // Without a comma an even token splits in half: "1012" gives (10,12) and "" gives (0,0).
    if (L % 2 == 0) return {readPart(token, 0, h), readPart(token, h, L)};
    const std::pair<int32_t, int32_t> a{readPart(token, 0, h), readPart(token, h, L)};
    const std::pair<int32_t, int32_t> b{readPart(token, 0, h + 1), readPart(token, h + 1, L)};
    const int64_t da = std::llabs(int64_t(a.first) - a.second), db = std::llabs(int64_t(b.first) - b.second);
    // An odd token tries both middles and keeps the closer pair, ties going to the shorter first
    // half: "123" gives (12,3) over (1,23), "105" gives (1,5) over (10,5), "7" gives (0,7).
    return db < da ? b : a;
}

std::vector<std::string> mode2MemoTokens(const std::string& text, int maxTokens) {
    // Boundary marks are kept as -1 beside the bytes, so no byte of the text can pose as one. A
    // separator becomes a mark before a digit and is dropped otherwise, except a last one that
    // nothing before it was dropped for (it stays a byte of the last token). One pass: dropping
    // by erasing in place took seconds for long runs of separators.
    const size_t n = text.size();
    constexpr int kMark = -1;
    std::vector<int> t;
    t.reserve(n);
    for (size_t r = 0; r < n; ++r) {
        const int c = static_cast<unsigned char>(text[r]);
        // t grows by at most one per byte, so t.size() + 1 < n fails only at the last byte and
        // only when nothing before it was dropped.
        if (isSeparator(c) && t.size() + 1 < n) {
            // Example: "12  34" keeps 1 and 2, drops the first space, turns the second into a mark
            // before '3', and yields "12" and "34".
            if (r + 1 < n && isDigit(static_cast<unsigned char>(text[r + 1]))) t.push_back(kMark);
            continue;
        }
        t.push_back(c);
    }
    std::vector<std::string> tokens;
    if (maxTokens <= 0) return tokens;
    if (t.empty()) {
        // A text of separators alone still yields its one (empty) token.
        if (!text.empty()) tokens.emplace_back();
        return tokens;
    }
    size_t pos = 0;
    // A separator before the first digit leaves a leading mark, which opens no empty token.
    if (t[0] == kMark) pos = 1;
    for (;;) {
        size_t end = pos;
        while (end < t.size() && t[end] != kMark) ++end;
        std::string tok;
        for (size_t i = pos; i < end; ++i) tok += char(t[i]);
        tokens.push_back(std::move(tok));
        // Stops at maxTokens even when marks remain, so text beyond the bar's courses is ignored.
        if (int(tokens.size()) >= maxTokens || end >= t.size()) break;
        pos = end + 1;
    }
    return tokens;
}

std::vector<std::string> mode2FieldTokens(const std::string& text, int maxTokens) {
    std::vector<std::string> tokens;
    if (text.empty() || maxTokens <= 0) return tokens;
    std::string cur;
    for (char ch : text) {
        if (isSeparator(static_cast<unsigned char>(ch))) {
            // Unlike the memo pass, adjacent separators give empty tokens: "12  34" yields "12",
            // "", "34", and the empty one reads as (0,0).
            tokens.push_back(std::move(cur));
            cur.clear();
            if (int(tokens.size()) >= maxTokens) return tokens;
        } else {
            cur += ch;
        }
    }
    // Reached only with fewer than maxTokens tokens, so this last one keeps the count within the
    // limit.
    tokens.push_back(std::move(cur));
    return tokens;
}

bool applyMode2Tokens(Vel& bar, const std::vector<std::string>& tokens) {
    if (tokens.empty()) return false;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    pairs.reserve(tokens.size());
    for (const auto& t : tokens) pairs.push_back(mode2TokenPair(t));
    for (size_t c = 0; c < bar.laps.size(); ++c) {
        // Pairs repeat cyclically: two tokens over five courses give p0 p1 p0 p1 p0.
        const auto& p = pairs[c % pairs.size()];
        bar.laps[c].first = p.first;
        bar.laps[c].second = p.second;
    }
    bar.UpdateTurnPoints();
    return true;
}

LappingTextProblem mode2Problem(const std::vector<std::string>& tokens) {
    for (const std::string& t : tokens) {
        // Length is checked before pairing because mode2TokenPair reads only the first 16
        // characters.
        if (t.size() > 16) return {LappingTextProblem::Kind::TooLong, t, 0};
        const auto [first, second] = mode2TokenPair(t);
        if (!kLapPositionRange.contains(first) || !kLapPositionRange.contains(second))
            return {LappingTextProblem::Kind::OutOfRange, t, 0};
    }
    return {};
}

LappingTextProblem mode1Problem(const std::vector<std::string>& lines, size_t courses) {
    for (size_t i = 0; i < courses && i < lines.size(); ++i) {
        const std::string& l = lines[i];
        size_t pos = 0;
        int32_t v;
        // Reads at most two numbers, as applyMode1Lines does, and stops at the first missing one;
        // the reported line is 1-based.
        for (int k = 0; k < 2 && scanDecimal(l.data(), l.size(), pos, v); ++k)
            if (!kLapPositionRange.contains(v)) return {LappingTextProblem::Kind::OutOfRange, l, int(i + 1)};
    }
    return {};
}

bool applyMode2Memo(Vel& bar, const std::string& text) {
    // maxTokens is the course count, so no more tokens than courses are made; a bar without
    // courses gets none and returns false.
    return applyMode2Tokens(bar, mode2MemoTokens(text, int(bar.laps.size())));
}

bool applyMode2Field(Vel& bar, const std::string& text) {
    return applyMode2Tokens(bar, mode2FieldTokens(text, int(bar.laps.size())));
}

} // namespace kentra
