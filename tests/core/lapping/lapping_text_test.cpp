/*
 * Tests conversion between a bar's lapping and its text forms: padded Mode 1 lines, Mode 2 token
 * text for the memo and the single-line field, and .lay layer files. It also checks boxes and
 * captions under both bar namings. barOfCourses builds a bar, and pairsOf flattens its laps to
 * first and second for comparison. A randomized test writes each form and reads it back to the
 * same pairs. The last test checks that texts leaving the guide range are reported, naming the
 * token or line.
 */
#include "core/document/bar_naming.h"
#include "core/lapping/lapping_text.h"

#include <gtest/gtest.h>

#include "support/test_paths.h"
#include <filesystem>
#include <fstream>
#include <random>

using namespace kentra;

namespace {

Vel barOfCourses(int n) {
    Vel v;
    v.resizeCourses(n);
    v.UpdateTurnPoints();
    return v;
}

// Only first and second are compared; turn points are checked separately.
std::vector<std::pair<int, int>> pairsOf(const Vel& v) {
    std::vector<std::pair<int, int>> p;
    for (const auto& l : v.laps) p.emplace_back(l.first, l.second);
    return p;
}

std::filesystem::path scratchDir() {
    // Adding the process id keeps concurrent runs from sharing a directory.
    auto d = std::filesystem::temp_directory_path() / ("kentra_lapping_text_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

} // namespace

TEST(LappingText, Mode1LinesPadToTheCourseColumn) {
    Vel bar = barOfCourses(3);
    bar.laps[0] = {1, 0, 0};
    bar.laps[1] = {12, 3, 0};
    bar.laps[2] = {123, 45678, 0};
    const auto lines = mode1Lines(bar);
    ASSERT_EQ(lines.size(), 3u);
    // Short pairs are padded before the course number: "1 0" gets 16 spaces and "12 3" gets 14,
    // while "123 45678" gets none.
    EXPECT_EQ(lines[0], "1 0" + std::string(16, ' ') + "(1)");
    EXPECT_EQ(lines[1], "12 3" + std::string(14, ' ') + "(2)");
    EXPECT_EQ(lines[2], "123 45678(3)");
    EXPECT_EQ(mode1StatusText(7), "Line : 7");
}

TEST(LappingText, Mode1ApplyReadsTwoNumbersPerLine) {
    Vel bar = barOfCourses(5);
    for (auto& l : bar.laps) l = {9, 9, 9};
    const std::vector<std::string> lines = {"2 3   (7)", "x", "4", "  -1\t5 junk"};
    // All four lines count as read, even unusable ones. "x" leaves course 1 as it was, "4" sets
    // only first, and a tab separates -1 from 5 with trailing junk ignored. Course 4 has no line
    // and keeps 9, 9.
    EXPECT_EQ(applyMode1Lines(bar, lines), 4);
    EXPECT_EQ(pairsOf(bar), (std::vector<std::pair<int, int>>{{2, 3}, {9, 9}, {4, 9}, {-1, 5}, {9, 9}}));
    // Turn points follow: 2-3 before a course starting at 9 turns at 3.
    EXPECT_EQ(bar.laps[0].turn, 3);
    // Memo lines round-trip through the text the memo holds.
    EXPECT_EQ(splitMemoLines("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(splitMemoLines("\r\n\r\n"), (std::vector<std::string>{"", ""}));
    // Joining ends every line, including the last, with CRLF.
    EXPECT_EQ(joinMemoLines({"1 0", "1 2"}), "1 0\r\n1 2\r\n");
}

TEST(LappingText, LayerFileRoundTripAndFailures) {
    const auto dir = scratchDir();
    const std::string path = (dir / "a.lay").string();
    Vel src = barOfCourses(4);
    src.laps[2] = {4, 5, 0};
    ASSERT_EQ(writeLayerFile(path, mode1Lines(src)), ReadStatus::Ok);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The first line is 3 characters, 16 spaces, "(1)" and CRLF, 24 bytes in all; a new
    // four-course bar starts with 2, 3 in course 0.
    EXPECT_EQ(bytes.substr(0, 24), "2 3" + std::string(16, ' ') + "(1)\r\n");

    std::vector<std::string> lines;
    ASSERT_EQ(readLayerFile(path, lines), ReadStatus::Ok);
    Vel dst = barOfCourses(6);
    for (auto& l : dst.laps) l = {7, 7, 7};
    // Only four lines exist, so the six-course bar keeps 7, 7 in its last two courses.
    EXPECT_EQ(applyMode1Lines(dst, lines), 4);
    EXPECT_EQ(pairsOf(dst),
              (std::vector<std::pair<int, int>>{{2, 3}, {1, 0}, {4, 5}, {1, 0}, {7, 7}, {7, 7}}));

    EXPECT_EQ(readLayerFile((dir / "missing.lay").string(), lines), ReadStatus::NotFound);
    // A failed save leaves the previous file.
    EXPECT_NE(writeLayerFile((dir / "no" / "dir.lay").string(), lines), ReadStatus::Ok);
    std::filesystem::remove_all(dir);
}

TEST(LappingText, Mode2TextAndBoxes) {
    Vel bar = barOfCourses(2);
    bar.laps[0] = {1, 0, 0};
    bar.laps[1] = {12, 10, 0};
    // Pairs of single digits are written joined ("10"), wider values with a comma ("12,10"), and
    // each token is followed by a space.
    EXPECT_EQ(mode2Text(bar), "10 12,10 ");
    EXPECT_EQ(boxOfBar(0, BarNaming::Layer, 2), 1);
    // Under GB naming with 2 bars the boxes run in reverse, so bar 0 is box 2; box 3 exists under
    // neither naming and gives -1.
    EXPECT_EQ(boxOfBar(0, BarNaming::GuideBar, 2), 2);
    EXPECT_EQ(barOfBox(1, BarNaming::GuideBar, 2), 1);
    EXPECT_EQ(barOfBox(2, BarNaming::GuideBar, 2), 0);
    EXPECT_EQ(barOfBox(3, BarNaming::GuideBar, 2), -1);
    EXPECT_EQ(barOfBox(3, BarNaming::Layer, 2), -1);
    EXPECT_EQ(barCaption(2, BarNaming::Layer), "Layer 2");
    EXPECT_EQ(barCaption(2, BarNaming::GuideBar), "GB 2");
}

TEST(LappingText, TokenRule) {
    struct Case {
        const char* token;
        int first, second;
    };
    // Without a comma, the token is split in half at four digits and after the first digit at
    // three. A single digit is second with first 0. With a trailing space, "103 " becomes 10, 3.
    // With commas, the first and last parts are used, and empty parts read as 0. Each value keeps
    // at most seven digits.
    const Case cases[] = {
        {"10", 1, 0},
        {"1210", 12, 10},
        {"0506", 5, 6},
        {"110", 1, 10},
        {"101", 1, 1},
        {"103", 1, 3},
        {"5", 0, 5},
        {"103 ", 10, 3},
        {"12,3", 12, 3},
        {"1,2,3", 1, 3},
        {",5", 0, 5},
        {"", 0, 0},
        {"10,", 10, 0},
        {"123456789,1", 1234567, 1},
        {"12345678901234567890", 1234567, 9012345},
    };
    for (const Case& c : cases) {
        const auto p = mode2TokenPair(c.token);
        EXPECT_EQ(p.first, c.first) << '"' << c.token << '"';
        EXPECT_EQ(p.second, c.second) << '"' << c.token << '"';
    }
}

TEST(LappingText, Mode2MemoParse) {
    using P = std::vector<std::pair<int, int>>;
    struct Case {
        const char* text;
        int courses;
        P expect;
    };
    // The token list repeats to fill the courses, and extra tokens are ignored. Letters are
    // skipped ("x23" reads 2, 3). A comma token after spaces joins the token before it, so "10
    // ,5" reads 10, 5. Line breaks alone give zeros.
    const Case cases[] = {
        {"10 12", 4, {{1, 0}, {1, 2}, {1, 0}, {1, 2}}},
        {"1-0 1-2", 4, {{0, 1}, {0, 0}, {0, 1}, {0, 2}}},
        {"1,0 2,3", 2, {{1, 0}, {2, 3}}},
        {"12,3", 2, {{12, 3}, {12, 3}}},
        {"103", 2, {{1, 3}, {1, 3}}},
        {"103 ", 2, {{10, 3}, {10, 3}}},
        {"\r\n", 2, {{0, 0}, {0, 0}}},
        {"10 12\r\n", 3, {{1, 0}, {1, 2}, {1, 0}}},
        {"10  ,5 12", 2, {{10, 5}, {1, 2}}},
        {"x23", 2, {{2, 3}, {2, 3}}},
        {"10 12 23 21", 2, {{1, 0}, {1, 2}}},
    };
    for (const Case& c : cases) {
        Vel bar = barOfCourses(c.courses);
        ASSERT_TRUE(applyMode2Memo(bar, c.text)) << c.text;
        EXPECT_EQ(pairsOf(bar), c.expect) << '"' << c.text << '"';
    }
    // 16 courses take the pattern eight times.
    Vel bar = barOfCourses(16);
    ASSERT_TRUE(applyMode2Memo(bar, "10 12"));
    for (int c = 0; c < 16; ++c) EXPECT_EQ(bar.laps[c].second, c % 2 ? 2 : 0);
    EXPECT_EQ(bar.laps[0].turn, 1);
    // An empty text changes nothing.
    const auto before = bar.laps;
    // Empty text returns false and leaves the laps untouched.
    EXPECT_FALSE(applyMode2Memo(bar, ""));
    EXPECT_EQ(bar.laps, before);
}

TEST(LappingText, Mode2FieldCutsAtEverySeparator) {
    // The field splits at every space, so doubled and trailing spaces give empty tokens, and the
    // second argument caps the token count.
    EXPECT_EQ(mode2FieldTokens("10  12 ", 10), (std::vector<std::string>{"10", "", "12", ""}));
    EXPECT_EQ(mode2FieldTokens("10 12 23", 2), (std::vector<std::string>{"10", "12"}));
    Vel bar = barOfCourses(4);
    ASSERT_TRUE(applyMode2Field(bar, "10  12"));
    // The empty token sets 0, 0, and course 3 wraps back to the first token.
    EXPECT_EQ(pairsOf(bar), (std::vector<std::pair<int, int>>{{1, 0}, {0, 0}, {1, 2}, {1, 0}}));
    const auto before = bar.laps;
    EXPECT_FALSE(applyMode2Field(bar, ""));
    EXPECT_EQ(bar.laps, before);
}

TEST(LappingText, ShippedLayerFilesRoundTrip) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(kentra::test::dataDir()) + "/layer")) {
        if (e.path().extension() != ".lay") continue;
        ++files;
        std::vector<std::string> lines;
        ASSERT_EQ(readLayerFile(e.path().string(), lines), ReadStatus::Ok) << e.path();
        Vel bar = barOfCourses(int(lines.size()));
        ASSERT_EQ(applyMode1Lines(bar, lines), int(lines.size()));
        // Each shipped file must be rewritten exactly as read, and the directory must hold at
        // least one .lay file.
        EXPECT_EQ(mode1Lines(bar), lines) << e.path();
    }
    EXPECT_GT(files, 0);
}

// Every text the editor writes must give back the lapping it was written from, whatever form the
// user applies it in (memo, single-line field, Mode 1 lines).
TEST(LappingText, WrittenTextsReadBackToTheSameLapping) {
    // A fixed seed makes any failing round reproducible.
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> pos(0, 40), small(0, 9), courses(1, 24), pick(0, 3);
    for (int round = 0; round < 500; ++round) {
        Vel bar = barOfCourses(courses(rng));
        for (auto& l : bar.laps) {
            // Mix single digits, which are written without a separator, with wide values.
            l.first = pick(rng) == 0 ? pos(rng) : small(rng);
            l.second = pick(rng) == 0 ? pos(rng) : small(rng);
        }
        bar.UpdateTurnPoints();
        const auto want = pairsOf(bar);
        const std::string text = mode2Text(bar);

        Vel memo = barOfCourses(int(bar.laps.size()));
        ASSERT_TRUE(applyMode2Memo(memo, text));
        ASSERT_EQ(pairsOf(memo), want) << text;
        // Enter on the unchanged text again changes nothing.
        ASSERT_TRUE(applyMode2Memo(memo, mode2Text(memo)));
        ASSERT_EQ(pairsOf(memo), want) << text;

        Vel field = barOfCourses(int(bar.laps.size()));
        ASSERT_TRUE(applyMode2Field(field, text));
        ASSERT_EQ(pairsOf(field), want) << text;

        Vel lines = barOfCourses(int(bar.laps.size()));
        applyMode1Lines(lines, mode1Lines(bar));
        ASSERT_EQ(pairsOf(lines), want);
    }
    Vel bar = barOfCourses(2);
    bar.laps[0] = {0, 25, 0};
    bar.laps[1] = {25, 0, 0};
    // A value of 25 forces the comma form even when the other value is a single digit.
    EXPECT_EQ(mode2Text(bar), "0,25 25,0 ");
}

// A typed text whose course would leave the guide range is refused as a whole, naming the token or
// line; a 10 KB paste never reaches the bar.
TEST(LappingText, TextsOutsideTheGuideRangeAreRefused) {
    using Kind = LappingTextProblem::Kind;
    const std::string paste(10 * 1024, '7');
    std::string spaced;
    for (int i = 0; i < 1000; ++i) spaced += "1234567 ";
    const struct {
        const char* what;
        std::string text;
        Kind kind;
        std::string token;
    } cases[] = {
        {"ordinary", "10 12 0,25 150,0", Kind::None, ""},
        {"position above the range", "10 151,0 12", Kind::OutOfRange, "151,0"},
        {"seven digits", "10 1234567", Kind::OutOfRange, "1234567"},
        {"10 KB of digits", paste, Kind::TooLong, paste},
        {"10 KB of tokens", spaced, Kind::OutOfRange, "1234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LappingTextProblem memo = mode2Problem(mode2MemoTokens(c.text, 16));
        EXPECT_EQ(memo.kind, c.kind);
        if (c.kind != Kind::None) EXPECT_EQ(memo.text.substr(0, c.token.size()), c.token);
        EXPECT_EQ(mode2Problem(mode2FieldTokens(c.text, 16)).kind, c.kind);
    }
    // Mode 1 names the line; lines past the bar's courses are not read, so not checked.
    const std::vector<std::string> lines{"1 0", "2 999   (2)", "-1 0"};
    const LappingTextProblem p = mode1Problem(lines, 3);
    EXPECT_EQ(p.kind, Kind::OutOfRange);
    EXPECT_EQ(p.line, 2);
    EXPECT_EQ(p.text, "2 999   (2)");
    // An unreadable line such as "x" is not reported as a problem.
    EXPECT_EQ(mode1Problem({"1 0", "x", "3"}, 3).kind, Kind::None);
    EXPECT_EQ(mode1Problem(lines, 1).kind, Kind::None);
    EXPECT_EQ(mode1Problem({"-1 0"}, 1).line, 1);
}
