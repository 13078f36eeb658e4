/*
 * Tests EL text handling: expanding repeat groups such as "(10 12) * 3" into course tokens with
 * totals, finding groups by character position and course number, and checking data tokens. It
 * also covers the input editor's edit history, applying an expansion to a bar, and the cap on
 * expansion length. elApplyAllowed decides from an expansion's total and the bar's course count
 * whether applyElExpansion may be used.
 */
#include "core/lapping/el_data.h"

#include <gtest/gtest.h>

#include "core/document/vel.h"

using namespace kentra;

TEST(ElData, ExpansionAndTotals) {
    struct Case {
        const char* text;
        const char* expanded;
        int64_t total;
        int notices;
    };
    // Malformed texts still return ok but expand to nothing: a missing "*", a "+" inside a group,
    // an unclosed group, a missing count, or a token ending in a comma. Tokens that fail the data
    // rule, such as 1 and 123, drop out of a group while the rest stay. A count of 3000 is cut to
    // a total of 2500 with one notice, so that expansion is not compared.
    const Case cases[] = {
        {"(10 12) * 3 + (23 21) * 1", "10 12 10 12 10 12 23 21", 8, 0},
        {"(10 12) * 8", "10 12 10 12 10 12 10 12 10 12 10 12 10 12 10 12", 16, 0},
        {"(10 12) 3", "", 0, 0},
        {"(10 1 123 12,3) * 1", "10 12,3", 2, 0},
        {"(10 12 + 23) * 2", "", 0, 0},
        {"(10 12", "", 0, 0},
        {"(10) *", "", 0, 0},
        {"(10)\r\n * 2\r\n+ (1,2 3,45) * 1", "10 10 12 3,45", 4, 0},
        {"(10,) * 2", "", 0, 0},
        {"(10) * 0 + (12) * 1", "12", 1, 0},
        {"(10) * 3000", nullptr, 2500, 1},
        {"(x) * 2 + (21) * 1", "21", 1, 0},
    };
    for (const Case& c : cases) {
        const ElExpansion e = expandElText(c.text);
        ASSERT_TRUE(e.ok) << c.text;
        if (c.expanded) {
            EXPECT_EQ(e.expanded, c.expanded) << c.text;
        }
        EXPECT_EQ(e.total, c.total) << c.text;
        EXPECT_EQ(e.countNotices, c.notices) << c.text;
    }
    // A count of 99999999999 fails outright instead of being cut.
    EXPECT_FALSE(expandElText("(10) * 99999999999").ok);
}

TEST(ElData, GroupsKeepTheirCharacterRanges) {
    const std::string text = "(10 12) * 3 + (23 21) * 1";
    TricotELData d;
    ASSERT_TRUE(parseElText(text, d).ok);
    ASSERT_EQ(d.groups.size(), 2u);
    EXPECT_EQ(d.groups[0]->start, 0);
    // Group 0 spans characters 0 to 11, including the position just past "3", so groupAt(11) finds
    // it, while 12 lies in " + " and gives -1.
    EXPECT_EQ(d.groups[0]->end, 11);
    EXPECT_EQ(d.groups[1]->start, 14);
    EXPECT_EQ(d.groups[1]->end, int32_t(text.size()));
    EXPECT_EQ(d.groups[1]->unitText(), "23 21");
    EXPECT_EQ(d.groupAt(11), 0);
    EXPECT_EQ(d.groupAt(12), -1);
    EXPECT_FALSE(elRepeatItemVisible(text, 5));
    EXPECT_TRUE(elRepeatItemVisible(text, 13));

    int32_t s = -1, e = -1;
    // Courses count from 1: group 0 gives courses 1 to 6 and group 1 gives courses 7 and 8, so
    // course 9 is past the text.
    ASSERT_TRUE(elSearchCourse(text, 7, s, e));
    EXPECT_EQ(text.substr(size_t(s), size_t(e - s)), "(23 21) * 1");
    ASSERT_TRUE(elSearchCourse(text, 6, s, e));
    EXPECT_EQ(s, 0);
    EXPECT_FALSE(elSearchCourse(text, 9, s, e));

    EXPECT_EQ(elRepeatSelection("10 12 + x", 0, 5, 4), "(10 12) * 4 + x");
    // A count of 0 leaves the text unwrapped.
    EXPECT_EQ(elRepeatSelection("10 12", 0, 5, 0), "10 12");
}

TEST(ElData, DataCheck) {
    // Valid tokens are two digits or a comma pair, optionally ending in one comma; doubled spaces
    // and empty text pass. A single digit, three digits, a leading comma, a space after a comma,
    // two commas, letters or a hyphen fail.
    for (const char* ok : {"10 12,3", "10,", "10  12", "", "10,12 3,4"}) EXPECT_TRUE(elDataCheck(ok)) << ok;
    for (const char* bad :
         {"1 10", "10 ,5", "123 10", "10 123", "10,1,2", ",10", "10, 12", "2", "1a", "10-12"})
        EXPECT_FALSE(elDataCheck(bad)) << bad;
}

TEST(ElData, InputWindowEditUndoRedo) {
    ElInputEditor ed;
    std::string memo;
    // Each accepted edit appends "(data) * count", joined with " + ". The data "2" is a single
    // digit, so that edit is refused and the memo is unchanged.
    ASSERT_TRUE(ed.edit(memo, "10 12", "2"));
    EXPECT_EQ(memo, "(10 12) * 2");
    EXPECT_FALSE(ed.edit(memo, "2", "1"));
    EXPECT_EQ(memo, "(10 12) * 2");
    ASSERT_TRUE(ed.edit(memo, "23 21", "1"));
    EXPECT_EQ(memo, "(10 12) * 2 + (23 21) * 1");
    ASSERT_TRUE(ed.undo(memo));
    EXPECT_EQ(memo, "(10 12) * 2");
    EXPECT_FALSE(ed.undo(memo));
    ASSERT_TRUE(ed.redo(memo));
    EXPECT_EQ(memo, "(10 12) * 2 + (23 21) * 1");
    EXPECT_FALSE(ed.redo(memo));
}

TEST(ElData, ApplyNeedsTheCourseCount) {
    Vel bar;
    bar.resizeCourses(16);
    const ElExpansion six = expandElText("(10 12) * 3");
    // A total of 6 for 16 courses is refused, and 16 is allowed; the third argument at -1 refuses
    // even a matching total.
    EXPECT_FALSE(elApplyAllowed(six.total, 16, 0));
    const ElExpansion all = expandElText("(10 12) * 8");
    ASSERT_TRUE(elApplyAllowed(all.total, 16, 0));
    EXPECT_FALSE(elApplyAllowed(all.total, 16, -1));
    ASSERT_TRUE(applyElExpansion(bar, all.expanded));
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(bar.laps[c].first, 1);
        EXPECT_EQ(bar.laps[c].second, c % 2 ? 2 : 0);
    }
    // Multi-digit points survive the Mode 2 rules.
    const ElExpansion wide = expandElText("(12,3 1,10) * 8");
    ASSERT_TRUE(applyElExpansion(bar, wide.expanded));
    EXPECT_EQ(bar.laps[0].first, 12);
    EXPECT_EQ(bar.laps[1].second, 10);
}

TEST(ElData, ExpansionStopsAtItsLimit) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "(10 12 23 21) * 2500 + ";
    const ElExpansion e = expandElText(text);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.total, 60 * 4 * 2500);
    EXPECT_TRUE(e.cut);
    // The total counts all 600000 courses, but the expanded string stays within six characters per
    // course of the limit.
    EXPECT_LE(e.expanded.size(), size_t(kMaxElExpandedCourses) * 6);
}
