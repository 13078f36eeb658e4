/*
 * Tests the property sheet round trip: loadPropertySheet turns a Document's records into editable
 * texts, and storePropertySheet parses them back into mainData and metaData. makeLogo scales a
 * bitmap into stored logo bytes. A store either accepts every number and writes all fields, or
 * reports the bad field and writes nothing.
 */
#include "core/document/document.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/production/property_sheet.h"

#include <gtest/gtest.h>

using namespace kentra;

TEST(PropertySheet, StoreDerivesDailyProductionAndSplitsTheMemo) {
    Document doc;
    doc.startUp(MachineDefaults{});
    doc.mainData.cpc = 20.28;
    PropertySheetTexts t = loadPropertySheet(doc);
    t.fabricCode = CodePageText::fromBytes("FC-1");
    t.machineName = CodePageText::fromBytes("M7");
    t.rpm = "1770";
    // Blanks around a number and a leading plus sign, as in cutYards, are accepted: hours reads
    // back as 24 and cut yards as 50.
    t.hours = " 24 ";
    t.efficiency = "85";
    t.widthCount = "2";
    t.testWidth = "12.5";
    t.testWeight = "3.125";
    t.cutYards = "+50";
    t.memo = CodePageText::fromBytes("first line\r\nsecond");
    ASSERT_TRUE(storePropertySheet(t, doc).ok);
    const MetaData& md = doc.metaData;
    // The product is rounded, not cut: 2336.58 gives 2337.
    EXPECT_EQ(md.dailyYards, 2337); // 1770 × 60 / 20.28 × 0.0109361 × 24 × 0.85 × 2 ≈ 2336.58
    EXPECT_DOUBLE_EQ(md.greigeCpc, 20.28);
    EXPECT_EQ(md.cutYards, 50);
    EXPECT_DOUBLE_EQ(md.testWidth, 12.5);
    EXPECT_EQ(doc.mainData.fabricCode.bytes(), "FC-1");
    // Only the memo's first line, up to the CR LF, becomes the note, while the whole memo stays as
    // the single remark.
    EXPECT_EQ(doc.mainData.note.bytes(), "first line");
    ASSERT_EQ(md.remarks.size(), 1u);
    EXPECT_EQ(md.remarks[0], t.memo);

    // Loading shows the stored record again; figures with at most 2 (weight 3) decimals.
    EXPECT_DOUBLE_EQ(md.hours, 24);
    doc.metaData.hours = 7.256;
    doc.metaData.testWeight = 0.12345;
    // Loading shows 7.256 hours as 7.26 and weight 0.12345 as 0.123. testHeight, stored as first
    // loaded, comes back as 10.
    const PropertySheetTexts back = loadPropertySheet(doc);
    EXPECT_EQ(back.hours, "7.26");
    EXPECT_EQ(back.testWeight, "0.123");
    EXPECT_EQ(back.testHeight, "10");
    EXPECT_EQ(back.memo, t.memo);
    EXPECT_EQ(back.dailyYards, "2337");
    EXPECT_EQ(back.greigeCpc, "20.28");

    // An empty memo leaves no note and one empty remark.
    t.memo.clear();
    ASSERT_TRUE(storePropertySheet(t, doc).ok);
    EXPECT_EQ(doc.mainData.note.bytes(), "");
    EXPECT_EQ(doc.metaData.remarks, std::vector<CodePageText>{CodePageText()});
}

TEST(PropertySheet, BadNumberChangesNothing) {
    Document doc;
    doc.startUp(MachineDefaults{});
    PropertySheetTexts t = loadPropertySheet(doc);
    t.machineName = CodePageText::fromBytes("changed");
    struct Case {
        std::string PropertySheetTexts::*field;
        const char* text;
        SheetField bad;
        bool integer;
    } cases[] = {
        {&PropertySheetTexts::rpm, "12.5", SheetField::Rpm, true},
        {&PropertySheetTexts::hours, "abc", SheetField::Hours, false},
        {&PropertySheetTexts::efficiency, "", SheetField::Efficiency, true},
        {&PropertySheetTexts::testHeight, "1e999", SheetField::TestHeight, false},
        {&PropertySheetTexts::cutYards, "99999999999", SheetField::CutYards, true},
    };
    // Each case breaks one field of a copy: a fraction where an integer is due, letters, an empty
    // text, a value beyond double range, and one beyond int range. Each must be refused with its
    // field, its kind and its text.
    for (const Case& c : cases) {
        PropertySheetTexts bad = t;
        bad.*c.field = c.text;
        const SheetStoreResult r = storePropertySheet(bad, doc);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.badField, c.bad) << c.text;
        EXPECT_EQ(r.expectedInteger, c.integer) << c.text;
        EXPECT_EQ(r.badText, c.text);
        // machineName was changed in t but stays empty, so a failed store writes no field, not
        // even the valid ones.
        EXPECT_EQ(doc.metaData.machineName.bytes(), "");
    }
}

TEST(PropertySheet, LogoIsKeptOrScaledTo200Rows) {
    struct Case {
        int w, h, sw, sh;
    } cases[] = {{600, 300, 400, 200}, {50, 200, 50, 200}, {1, 900, 1, 200}};
    // Height is brought to 200 rows and width scaled alike: 600x300 halves to 400x200, 50x200 is
    // kept, and 1x900 still keeps one column.
    for (const Case& c : cases) {
        TCorvanBitmap pic;
        ASSERT_TRUE(pic.Create(c.w, c.h, nullptr, 24));
        MetaData md;
        ASSERT_TRUE(makeLogo(pic, md.logo));
        EXPECT_EQ(md.logoWidth(), c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(md.logoHeight(), c.sh) << c.w << "x" << c.h;
    }
    std::vector<uint8_t> keep{1, 2, 3};
    // A failed conversion of an empty bitmap leaves the output bytes as they were.
    EXPECT_FALSE(makeLogo(TCorvanBitmap{}, keep));
    EXPECT_EQ(keep.size(), 3u);
}
