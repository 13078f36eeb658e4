/*
 * Tests for the yarn list table. Cell text is produced per one-based row and column, and the table
 * shows more rows than there are yarns. Typed text is parsed, clamped and cut to fit, and listed
 * names map to the same codes the menus choose. Editing a row just past the last yarn appends one.
 * Adding and deleting rows keep the first yarn and keep every bar's threading indexes in range.
 * Loading a yarn file targets a row or appends, and a yarn's image is scaled into the preview
 * cell.
 */
#include "core/yarn/yarn_list.h"

#include "core/document/vel_layer.h"

#include <gtest/gtest.h>
#include "support/test_paths.h"

using namespace kentra;

namespace {

// Each yarn starts from createDefaultYarn, so apart from its name it shows the default cells
// checked in the first test.
std::vector<Yarn> yarnsNamed(std::initializer_list<const char*> names) {
    std::vector<Yarn> out;
    for (const char* n : names) {
        out.push_back(createDefaultYarn());
        out.back().name = CodePageText::fromBytes(n);
    }
    return out;
}

std::string names(const std::vector<Yarn>& yarns) {
    std::string s;
    // An empty name shows as "_", so the position of an inserted default yarn is visible in the
    // joined string.
    for (const Yarn& y : yarns) s += y.name.empty() ? "_" : y.name.bytes();
    return s;
}

std::string sample(const char* name) {
    return std::string(kentra::test::testDataDir()) + "/yarn/" + name;
}

} // namespace

TEST(YarnListCells, DefaultYarnAndFormats) {
    std::vector<Yarn> yarns{createDefaultYarn()};
    const char* expected[kYarnListColumns] = {"A",   "",    "",  "",   "40",   "20", "0-0-0", "100%",
                                              "0.3", "0.3", "P", "SD", "0.00", "",   ""};
    // Row 1 is the first yarn; row 0 is not a yarn and shows an empty count.
    for (int c = 0; c < kYarnListColumns; ++c) EXPECT_EQ(yarnListCellText(yarns, 1, c), expected[c]) << c;
    // Rows past the last yarn keep their letter and nothing else.
    EXPECT_EQ(yarnListCellText(yarns, 2, kYlLetter), "B");
    EXPECT_EQ(yarnListCellText(yarns, 2, kYlCount), "");
    EXPECT_EQ(yarnListCellText(yarns, 0, kYlCount), "");

    Yarn& y = yarns[0];
    y.count = 75.456;
    // The colour cell shows 255 minus each channel in red, green, blue order: 0x30, 0x20 and 0x10
    // give 207, 223 and 239.
    y.color = 0x102030; // red 0x30, green 0x20, blue 0x10
    // A contraction c is shown as 100 / (1 + c) percent: -1/3 gives 150%.
    y.contraction = -1.0 / 3.0;
    y.reflectance = 0.125;
    y.costPerKg = 1234567.5;
    y.material = 5;
    y.customMaterial = CodePageText::fromBytes("WOOL");
    y.opticalProperty = 6;
    EXPECT_EQ(yarnListCellText(yarns, 1, kYlCount), "75.46");
    EXPECT_EQ(yarnListCellText(yarns, 1, kYlColor), "207-223-239");
    EXPECT_EQ(yarnListCellText(yarns, 1, kYlContraction), "150%");
    // Numbers are rounded to two decimals (0.125 to 0.13), and the cost gains thousands
    // separators.
    EXPECT_EQ(yarnListCellText(yarns, 1, kYlReflectance), "0.13");
    EXPECT_EQ(yarnListCellText(yarns, 1, kYlCost), "1,234,567.50");
    // Material code 5 shows the yarn's custom material text, and optical code 6 shows "-".
    EXPECT_EQ(yarnListCellText(yarns, 1, kYlMaterial), "WOOL");
    EXPECT_EQ(yarnListCellText(yarns, 1, kYlOptical), "-");
}

TEST(YarnListCells, RowCountLeavesEmptyRows) {
    // The list shows at least 30 rows and otherwise ten more than the yarn count, so 21 yarns give
    // 31 rows.
    EXPECT_EQ(yarnListRowCount(1), 30);
    EXPECT_EQ(yarnListRowCount(20), 30);
    EXPECT_EQ(yarnListRowCount(21), 31);
    EXPECT_EQ(yarnListHeaderIndex(kYlName), 11);
    EXPECT_EQ(yarnListHeaderIndex(kYlDate), 16);
    // The preview column has no header, so its index is -1.
    EXPECT_EQ(yarnListHeaderIndex(kYlPreview), -1);
    EXPECT_EQ(yarnListColumnWidth(kYlTransmittance), 95);
}

TEST(YarnListEntry, EachColumnParsesAndClamps) {
    const struct {
        int column;
        const char* text;
        YarnEntryStatus status;
        const char* shown; // the cell afterwards
    } cases[] = {
        {kYlName, "Nylon 6", YarnEntryStatus::Applied, "Nylon 6"},
        {kYlName, "", YarnEntryStatus::Applied, ""},
        {kYlCode, "", YarnEntryStatus::Unchanged, "old"},
        {kYlMaker, "Kore", YarnEntryStatus::Applied, "Kore"},
        {kYlDate, "2024.5.1", YarnEntryStatus::Applied, "2024.5.1"},
        {kYlCount, "70.5", YarnEntryStatus::Applied, "70.5"},
        {kYlCount, "-3", YarnEntryStatus::Applied, "0"},
        {kYlCount, "abc", YarnEntryStatus::NotANumber, "40"},
        {kYlCount, "", YarnEntryStatus::Unchanged, "40"},
        {kYlCount, "nan", YarnEntryStatus::NotANumber, "40"},
        {kYlFilaments, "0", YarnEntryStatus::Applied, "1"},
        {kYlFilaments, " 34 ", YarnEntryStatus::Applied, "34"},
        {kYlFilaments, "12.5", YarnEntryStatus::NotANumber, "20"},
        {kYlFilaments, "99999999999", YarnEntryStatus::NotANumber, "20"},
        {kYlContraction, "75", YarnEntryStatus::Applied, "100%"},
        {kYlContraction, "150", YarnEntryStatus::Applied, "150%"},
        {kYlContraction, "20000", YarnEntryStatus::Applied, "10000%"},
        {kYlReflectance, "1.5", YarnEntryStatus::Applied, "1"},
        {kYlTransmittance, "-0.2", YarnEntryStatus::Applied, "0"},
        {kYlMaterial, "VISCOSE", YarnEntryStatus::Applied, "VISCOSE"},
        {kYlMaterial, "", YarnEntryStatus::Unchanged, "P"},
        {kYlOptical, "MATT", YarnEntryStatus::Applied, "MATT"},
        {kYlCost, "-5", YarnEntryStatus::Applied, "0.00"},
        {kYlCost, "1234.5", YarnEntryStatus::Applied, "1,234.50"},
        {kYlColor, "12", YarnEntryStatus::Unchanged, "0-0-0"},
        {kYlPreview, "x", YarnEntryStatus::Unchanged, ""},
        {kYlLetter, "x", YarnEntryStatus::Unchanged, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " '" + c.text + "'");
        std::vector<Yarn> yarns = yarnsNamed({"old"});
        yarns[0].code = CodePageText::fromBytes("old");
        EXPECT_EQ(enterYarnText(yarns, c.column, 1, 1, c.text), c.status);
        EXPECT_EQ(yarnListCellText(yarns, 1, c.column), c.shown);
        // Editing row 1 of a one-yarn table never appends.
        EXPECT_EQ(yarns.size(), 1u);
    }
    std::vector<Yarn> yarns{createDefaultYarn()};
    enterYarnText(yarns, kYlContraction, 1, 1, "150");
    EXPECT_DOUBLE_EQ(yarns[0].contraction, -1.0 / 3.0);
    enterYarnText(yarns, kYlMaterial, 1, 1, "VISCOSE");
    EXPECT_EQ(yarns[0].material, 5);
    enterYarnText(yarns, kYlOptical, 1, 1, "MATT");
    EXPECT_EQ(yarns[0].opticalProperty, 9);
}

TEST(YarnListEntry, SelectionPastTheEndAppendsOneYarnPerRow) {
    std::vector<Yarn> yarns = yarnsNamed({"A", "B"});
    // Rows 2..3 of a two-yarn table: B changes, one yarn C is appended.
    ASSERT_EQ(enterYarnText(yarns, kYlCode, 2, 3, "X1"), YarnEntryStatus::Applied);
    ASSERT_EQ(yarns.size(), 3u);
    EXPECT_EQ(yarns[0].code.bytes(), "");
    EXPECT_EQ(yarns[1].code.bytes(), "X1");
    EXPECT_EQ(yarns[2].code.bytes(), "X1");
    // Rows far below the table append at the end, whatever the row number.
    enterYarnText(yarns, kYlCount, 9, 10, "55");
    ASSERT_EQ(yarns.size(), 5u);
    EXPECT_EQ(yarns[4].count, 55);
    EXPECT_EQ(yarns[4].filaments, 20);
    // A rejected number appends nothing.
    EXPECT_EQ(enterYarnText(yarns, kYlCount, 6, 8, "x"), YarnEntryStatus::NotANumber);
    EXPECT_EQ(yarns.size(), 5u);
}

TEST(YarnListEntry, LongTextsAreCutWithoutSplittingACharacter) {
    std::vector<Yarn> yarns{createDefaultYarn()};
    // Plain ASCII is cut at 255 bytes.
    enterYarnText(yarns, kYlName, 1, 1, std::string(300, 'n'));
    EXPECT_EQ(yarns[0].name.size(), 255u);
    // Typed Korean is kept in the code page: 127 double-byte characters and a 255th byte that
    // would start another.
    std::string korean;
    for (int i = 0; i < 150; ++i) korean += "원";
    // The typed Korean is stored in the code page at two bytes per character. After the leading
    // "x" that is 1 + 127 × 2 = 255 bytes. Without it, 127 characters use 254 bytes, because a
    // 128th character would need bytes 255 and 256.
    enterYarnText(yarns, kYlMaker, 1, 1, "x" + korean);
    EXPECT_EQ(yarns[0].maker.size(), 255u);
    enterYarnText(yarns, kYlCode, 1, 1, korean);
    EXPECT_EQ(yarns[0].code.size(), 254u);
    // Custom material texts are not fixed fields.
    enterYarnText(yarns, kYlMaterial, 1, 1, std::string(300, 'm'));
    EXPECT_EQ(yarns[0].customMaterial.size(), 300u);
}

// A typed listed name stores the code the list would (typing N is nylon, not a custom "N").
TEST(YarnListCodes, TypedListedNamesAgreeWithTheMenus) {
    const struct {
        int column;
        const char* typed;
        uint8_t code;
        const char* custom;
    } cases[] = {
        {kYlMaterial, "N", 1, ""},    {kYlMaterial, " spandex ", 3, ""}, {kYlMaterial, "-", 2, ""},
        {kYlMaterial, "NY", 5, "NY"}, {kYlOptical, "sdy", 7, ""},        {kYlOptical, "-", 6, ""},
        {kYlOptical, "AMT", 8, ""},   {kYlOptical, "MATT", 9, "MATT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<Yarn> yarns{createDefaultYarn()};
        ASSERT_EQ(enterYarnText(yarns, c.column, 1, 1, c.typed), YarnEntryStatus::Applied);
        std::vector<Yarn> chosen{createDefaultYarn()};
        const bool material = c.column == kYlMaterial;
        EXPECT_EQ(material ? yarns[0].material : yarns[0].opticalProperty, c.code);
        EXPECT_EQ((material ? yarns[0].customMaterial : yarns[0].customOpticalProperty).bytes(), c.custom);
        // Custom codes have no menu entry, so only listed codes are compared with the cell text a
        // menu choice would produce.
        if (c.code != 5 && c.code != 9) {
            ASSERT_TRUE(chooseYarnCode(chosen, 1, c.column, c.code));
            EXPECT_EQ(yarnListCellText(yarns, 1, c.column), yarnListCellText(chosen, 1, c.column));
        }
    }
}

TEST(YarnListCodes, MenusAndColourActOnYarnRowsAndTheNextRow) {
    std::vector<Yarn> yarns{createDefaultYarn()};
    EXPECT_TRUE(chooseYarnCode(yarns, 1, kYlMaterial, 3));
    EXPECT_EQ(yarns[0].material, 3);
    // Row 2 is one past the last yarn, so the choice appends a yarn and sets its code. Row 4, row
    // 0 and a column without a menu are refused.
    EXPECT_TRUE(chooseYarnCode(yarns, 2, kYlOptical, 8));
    ASSERT_EQ(yarns.size(), 2u);
    EXPECT_EQ(yarns[1].opticalProperty, 8);
    EXPECT_FALSE(chooseYarnCode(yarns, 4, kYlOptical, 8));
    EXPECT_FALSE(chooseYarnCode(yarns, 0, kYlOptical, 8));
    EXPECT_FALSE(chooseYarnCode(yarns, 1, kYlCount, 8));

    EXPECT_TRUE(setYarnColour(yarns, 1, 0x0000FF));
    EXPECT_EQ(yarns[0].color, 0x0000FF);
    // The colour follows the same rule: row 3 appends after two yarns, while row 5 of a three-yarn
    // table is refused and adds nothing.
    EXPECT_TRUE(setYarnColour(yarns, 3, 0x00FF00));
    ASSERT_EQ(yarns.size(), 3u);
    EXPECT_EQ(yarns[2].color, 0x00FF00);
    EXPECT_FALSE(setYarnColour(yarns, 5, 0));
    EXPECT_EQ(yarns.size(), 3u);
}

TEST(YarnListAddDelete, AddInsertsBeforeTheClickedRow) {
    const struct {
        int row;
        const char* after;
        int index;
    } cases[] = {{1, "_ABC", 0}, {3, "AB_C", 2}, {4, "ABC_", 3}, {9, "ABC_", 3}, {0, "ABC_", 3}};
    for (const auto& c : cases) {
        std::vector<Yarn> yarns = yarnsNamed({"A", "B", "C"});
        EXPECT_EQ(addYarnAtRow(yarns, c.row), c.index) << c.row;
        EXPECT_EQ(names(yarns), c.after) << c.row;
    }
}

TEST(YarnListAddDelete, DeleteKeepsTheFirstYarnAndFixesTheThreading) {
    const struct {
        int top, bottom;
        const char* after;
        int deleted;
    } cases[] = {
        {3, 3, "ABDE", 1},                      // C
        {1, 2, "ACDE", 1},                      // B only: row 1 ends the deletion
        {2, 5, "A", 4},     {4, 6, "ABCDE", 0}, // bottom past the last yarn: nothing at all
        {1, 1, "ABCDE", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + ".." + std::to_string(c.bottom));
        VelLayer layer;
        layer.yarns = yarnsNamed({"A", "B", "C", "D", "E"});
        layer.addBar();
        layer.addBar();
        // The bars are given runs that use indexes 1 to 4, so every deletion case must leave them
        // below the new yarn count.
        layer.bars[0].threading = {WaleState{3, 2, 1, 0}, WaleState{4, 1, 1, 0}, WaleState{1, 1, 0, 0}};
        layer.bars[1].threading = {WaleState{2, 1, 1, 0}};
        layer.bars[0].expandThreading();
        layer.bars[1].expandThreading();
        // The first yarn is never deleted, and a range whose bottom is past the last yarn deletes
        // nothing. The return is the number of yarns removed.
        EXPECT_EQ(deleteYarnRows(layer, c.top, c.bottom), c.deleted);
        EXPECT_EQ(names(layer.yarns), c.after);
        const int32_t size = int32_t(layer.yarns.size());
        for (const Vel& bar : layer.bars) {
            for (const WaleState& run : bar.threading) EXPECT_LT(run.yarnIndex, size);
            for (const NeedleCell& cell : bar.needleCells) EXPECT_LT(cell.yarnIndex, size);
        }
    }
    // Deleting C of A..E: index 3 now shows E, index 4 becomes A, lower indexes stay.
    VelLayer layer;
    layer.yarns = yarnsNamed({"A", "B", "C", "D", "E"});
    layer.addBar();
    layer.bars[0].threading = {WaleState{3, 1, 1, 0}, WaleState{4, 1, 1, 0}, WaleState{1, 1, 1, 0}};
    deleteYarnRows(layer, 3, 3);
    EXPECT_EQ(layer.bars[0].threading[0].yarnIndex, 3);
    EXPECT_EQ(layer.bars[0].threading[1].yarnIndex, 0);
    EXPECT_EQ(layer.bars[0].threading[2].yarnIndex, 1);
    EXPECT_EQ(layer.yarns[3].name.bytes(), "E");
}

TEST(YarnListFiles, LoadTargetsTheRowOrAppendsAndFailsCleanly) {
    std::vector<Yarn> yarns = yarnsNamed({"A", "B"});
    yarns[1].setImage(std::vector<uint8_t>(300, 1));
    // Row 2 replaces B completely, so its 300-byte image gives way to the file's 600 bytes.
    ASSERT_EQ(loadYarnFileIntoRow(yarns, 2, sample("elastane_image_v4.yn")), ReadStatus::Ok);
    EXPECT_EQ(names(yarns), "AElastane");
    EXPECT_EQ(yarns[1].image.size(), 600u);
    // Row 0 and rows past the end append.
    ASSERT_EQ(loadYarnFileIntoRow(yarns, 0, sample("custom_texts_v4.yn")), ReadStatus::Ok);
    ASSERT_EQ(loadYarnFileIntoRow(yarns, 7, sample("default_v4.yn")), ReadStatus::Ok);
    ASSERT_EQ(yarns.size(), 4u);
    // The custom material and optical texts from the file are shown in the cells of the appended
    // row 3.
    EXPECT_EQ(yarnListCellText(yarns, 3, kYlMaterial), "VISCOSE");
    EXPECT_EQ(yarnListCellText(yarns, 3, kYlOptical), "MATT");
    // A failed load changes nothing and appends nothing.
    for (const char* bad : {"truncated.yn", "version5.yn", "missing.yn"}) {
        // Each bad file is tried on an existing row and on a row that would append. Neither may
        // change or add a yarn.
        EXPECT_NE(loadYarnFileIntoRow(yarns, 1, sample(bad)), ReadStatus::Ok) << bad;
        EXPECT_NE(loadYarnFileIntoRow(yarns, 9, sample(bad)), ReadStatus::Ok) << bad;
    }
    EXPECT_EQ(yarns.size(), 4u);
    EXPECT_EQ(yarns[0].name.bytes(), "A");
}

TEST(YarnListPreview, ImageIsScaledIntoTheCell) {
    Yarn y = createDefaultYarn();
    EXPECT_TRUE(yarnPreviewPixels(y).empty());
    // 160 x 100: the left half blue, the right half red; the bottom half darker.
    std::vector<uint8_t> image(160 * 100 * 3);
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 160; ++c) {
            uint8_t* p = &image[size_t(r * 160 + c) * 3];
            const uint8_t level = r < 50 ? 255 : 100;
            // Blue is byte 0 and red is byte 2 of each pixel, so the left half is blue and the
            // right half is red. Rows 50 and below use level 100.
            p[0] = c < 80 ? level : 0;
            p[2] = c < 80 ? 0 : level;
        }
    y.setImage(image);
    EXPECT_TRUE(yarnPreviewPixels(y).empty()) << "no image without hasImage";
    y.hasImage = 1;
    const std::vector<uint8_t> px = yarnPreviewPixels(y);
    ASSERT_EQ(px.size(), size_t(kYarnPreviewWidth * kYarnPreviewHeight * 3));
    auto at = [&](int x, int yy) { return &px[size_t(yy * kYarnPreviewWidth + x) * 3]; };
    // The probes straddle the source halves after scaling: columns 39 and 40, and rows 12 and 13.
    EXPECT_EQ(at(0, 0)[0], 255);
    EXPECT_EQ(at(79, 0)[2], 255);
    EXPECT_EQ(at(39, 12)[0], 255);
    EXPECT_EQ(at(40, 12)[2], 255);
    EXPECT_EQ(at(40, 13)[2], 100);
    EXPECT_EQ(at(0, 24)[0], 100);
    // An image shorter than 100 rows of its width is not drawn.
    y.setImage(std::vector<uint8_t>(299, 0));
    EXPECT_TRUE(yarnPreviewPixels(y).empty());
}

// A new count on a yarn with a picture resizes the picture as the count's diameter does.
TEST(YarnListEntry, CountOfAPictureYarnScalesItsDiameter) {
    std::vector<Yarn> yarns{createDefaultYarn()};
    yarns[0].hasImage = 1;
    yarns[0].count = 90;
    yarns[0].thickness = 0.2;
    ASSERT_EQ(enterYarnText(yarns, kYlCount, 1, 1, "360"), YarnEntryStatus::Applied);
    // Counts from 90 to 360 is four times, and the thickness doubles from 0.2 to 0.4, the square
    // root of the count ratio.
    EXPECT_DOUBLE_EQ(yarns[0].thickness, 0.4);
    ASSERT_EQ(enterYarnText(yarns, kYlCount, 1, 1, "0"), YarnEntryStatus::Applied);
    // A count of 0 is accepted but leaves the thickness as it was.
    EXPECT_DOUBLE_EQ(yarns[0].thickness, 0.4);
}
