/*
 * Tests TStringTable, which loads one section of a language's .tdw file. Entries the language
 * leaves empty are filled from English.tdw, and the count always comes from the language file's
 * Length. Indices outside 0 to count-1 read as empty strings. A backslash-n in the file becomes CR
 * LF.
 */
#include "core/settings/string_table.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

using namespace kentra;
using kentra::test::TempFolder;
using kentra::test::writeFile;

namespace {

// Builds a Main section with the given Length and entries k=Kk, except entry 12, which holds
// entry12. For example, mainSection(40, "") gives entries 0 to 39 with 12 left empty.
std::string mainSection(int length, const std::string& entry12) {
    std::string s = "[Main]\nLength=" + std::to_string(length) + "\n";
    for (int k = 0; k < length; ++k)
        s += std::to_string(k) + "=" + (k == 12 ? entry12 : "K" + std::to_string(k)) + "\n";
    return s;
}

} // namespace

TEST(StringTable, EmptyEntriesComeFromEnglishAndLengthFromTheLanguage) {
    TempFolder dir;
    writeFile(dir / "English.tdw", mainSection(45, "Course Density"));
    writeFile(dir / "Korean.tdw", mainSection(40, ""));
    TStringTable t;
    // The lower-case "main" still finds the [Main] section.
    ASSERT_TRUE(t.load(dir.path(), "Korean", "main"));
    // Korean's Length 40 wins over English's 45, so English entries 40 to 44 cannot be reached.
    EXPECT_EQ(t.count(), 40);
    EXPECT_EQ(t.text(12), "Course Density");
    EXPECT_EQ(t.text(11), "K11");
    // Past the count, negative or far too large, every index gives an empty string.
    for (int index : {40, 44, -1, 1 << 30}) EXPECT_EQ(t.text(index), "") << index;
}

TEST(StringTable, BackslashNBecomesALineBreak) {
    TempFolder dir;
    writeFile(dir / "English.tdw", "[Message]\nLength=2\n0=first\\nsecond\n1=\\n\\\\n\n");
    TStringTable t;
    ASSERT_TRUE(t.load(dir.path(), "English", "Message"));
    EXPECT_EQ(t.text(0), "first\r\nsecond");
    // The doubled backslash is no escape of its own: the first backslash stays as written, and the
    // second with its n still becomes CR LF.
    EXPECT_EQ(t.text(1), "\r\n\\\r\n");
}

TEST(StringTable, MissingFilesAndBadLengthsGiveNoEntries) {
    TempFolder dir;
    TStringTable t;
    // With neither file present the load fails and leaves an empty table.
    EXPECT_FALSE(t.load(dir.path(), "Korean", "Main"));
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.text(0), "");

    // Only the language file's Length counts: English alone cannot fill a Chinese table.
    writeFile(dir / "English.tdw", "[Main]\nLength=3\n0=a\n1=b\n2=c\n");
    writeFile(dir / "Chinese.tdw", "[Main]\n0=x\n");
    // With no Length key the load fails, even though English has Length 3.
    EXPECT_FALSE(t.load(dir.path(), "Chinese", "Main"));
    writeFile(dir / "Chinese.tdw", "[Main]\nLength=-4\n0=x\n");
    EXPECT_FALSE(t.load(dir.path(), "Chinese", "Main"));

    // A huge Length is kept as the count without storing that many texts.
    writeFile(dir / "Chinese.tdw", "[Main]\nLength=2000000000\n0=x\n");
    // Entry 0 comes from Chinese and entry 2 from English. Index 1999999999 lies inside the count
    // but has text in neither file.
    ASSERT_TRUE(t.load(dir.path(), "Chinese", "Main"));
    EXPECT_EQ(t.count(), 2000000000);
    EXPECT_EQ(t.text(0), "x");
    EXPECT_EQ(t.text(2), "c");
    EXPECT_EQ(t.text(1999999999), "");

    // Without the chosen language's file at all, the English one serves.
    ASSERT_TRUE(t.load(dir.path(), "Korean", "Main"));
    // The count drops back to English's 3, so each load replaces the previous table.
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(t.text(1), "b");
}
