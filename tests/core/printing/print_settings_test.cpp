/*
 * Checks which print-dialog controls printControls enables for each style and data choice. Also
 * checks that writePrintSettings and readPrintSettings round-trip the printer values through an
 * IniFile, with out-of-range values read back as defaults.
 */
#include "core/printing/print_settings.h"
#include "core/settings/ini_file.h"

#include <gtest/gtest.h>

using namespace kentra;

TEST(PrintControls, EnablingRules) {
    // Styles 0 and 1 disable every control, whatever the data index.
    for (int style : {0, 1})
        for (int data = 0; data <= 6; ++data) {
            const PrintControls c = printControls(style, data, 6, true);
            EXPECT_FALSE(c.data);
            EXPECT_FALSE(c.courseData);
            EXPECT_FALSE(c.option);
            for (bool b : c.bars) EXPECT_FALSE(b);
        }
    EXPECT_TRUE(printControls(2, 0, 3, false).data);
    // Course data prints the EL texts: offered in EL mode only.
    EXPECT_FALSE(printControls(2, 0, 3, false).courseData);
    EXPECT_TRUE(printControls(2, 0, 3, true).courseData);
    EXPECT_FALSE(printControls(2, 1, 3, false).option);
    const PrintControls image = printControls(2, 2, 3, false);
    EXPECT_TRUE(image.option);
    // With a third argument of 3, exactly the first three of the six bar switches come on.
    EXPECT_EQ(image.bars, (std::array<bool, 6>{true, true, true, false, false, false}));
}

TEST(PrintSettings, ReadWriteAndRanges) {
    IniFile ini;
    ini.setAutoSave(false);
    const PrintSettings d = readPrintSettings(ini);
    EXPECT_EQ(d.style, 0);
    EXPECT_EQ(d.option, 1);
    // The fields are given in the order style, data, chain, option, as the reads below confirm.
    writePrintSettings(ini, {2, 5, 1, 7});
    const PrintSettings s = readPrintSettings(ini);
    EXPECT_EQ(s.style, 2);
    EXPECT_EQ(s.data, 5);
    EXPECT_EQ(s.chain, 1);
    EXPECT_EQ(s.option, 7);
    ini.parse("[printer]\nstyle=9\nOption=0\n"); // keys of any case; out of range: defaults
    EXPECT_EQ(readPrintSettings(ini).style, 0);
    // Option 0 counts as out of range and reads back as the default 1.
    EXPECT_EQ(readPrintSettings(ini).option, 1);
    EXPECT_EQ(reportIndexOf(1, 4), 1);
    EXPECT_EQ(reportIndexOf(2, 4), 6);
}
