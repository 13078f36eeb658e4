/*
 * Tests IniFile, an in-memory INI text that reads section and key names in any case and rewrites
 * only the lines it changes. Reads take the first occurrence of a section or key, trim blanks and
 * strip one pair of quotes. Writes keep comments, order and line endings, quote values with edge
 * blanks, and save to the bound path unless autosave is off. Leading byte order marks are dropped
 * and never written.
 */
#include "core/settings/ini_file.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

using namespace kentra;
using kentra::test::readFile;
using kentra::test::TempFolder;
using kentra::test::writeFile;

TEST(IniFile, LooksUpWithoutCaseAndTakesTheFirstOccurrence) {
    IniFile ini;
    ini.parse("stray=before any section\n"
              "[Environment]\n"
              "  Language =  Korean  \n"
              "language=Chinese\n"
              "Quoted=\" two blanks \"\n"
              "Single='x'\n"
              "Empty=\n"
              "; Language=commented\n"
              "[ENVIRONMENT]\n"
              "VelMaxWidth=600\n");
    // The first Language wins over the later lower-case one, and blanks around the name and value
    // are trimmed.
    EXPECT_EQ(ini.readString("environment", "LANGUAGE", "English"), "Korean");
    EXPECT_EQ(ini.readString("Environment", "Quoted"), " two blanks ");
    EXPECT_EQ(ini.readString("Environment", "Single"), "x");
    // A key that is present but empty gives the empty text, not the fallback.
    EXPECT_EQ(ini.readString("Environment", "Empty", "fallback"), "");
    // The repeated section is not seen, as with the profile functions.
    EXPECT_EQ(ini.readInteger("Environment", "VelMaxWidth", 150), 150);
    // Keys before the first section header cannot be read, even with an empty section name.
    EXPECT_EQ(ini.readString("", "stray", "none"), "none");
    EXPECT_TRUE(ini.sectionExists("ENVIRONMENT"));
    EXPECT_FALSE(ini.sectionExists("Font"));
    // keys returns names in file order with their original spelling.
    EXPECT_EQ(ini.keys("environment"), (std::vector<std::string>{"Language", "Quoted", "Single", "Empty"}));
}

TEST(IniFile, TypedReads) {
    IniFile ini;
    ini.parse(
        "[S]\na= "
        "12abc\nb=abc\nc=-5\nd=0x1F\ne=99999999999\nf=\ng=1.5\nh=1.5x\ni=TRUE\nj=false\nk=2\nl=yes\nm=0\n"
        "n=+2.25\n");
    struct IntCase {
        const char* key;
        int expect;
    } ints[] = {{"a", 12}, {"b", -1}, {"c", -5}, {"d", 31}, {"e", -1}, {"f", -1}, {"g", 1}, {"missing", -1}};
    // Integers take the leading digits, so 12abc gives 12 and 1.5 gives 1, and 0x hex is read.
    // Text without digits, an empty value or a value beyond int range gives the fallback.
    for (const auto& c : ints) EXPECT_EQ(ini.readInteger("S", c.key, -1), c.expect) << c.key;

    struct BoolCase {
        const char* key;
        bool fallback;
        bool expect;
    } bools[] = {{"i", false, true}, {"j", true, false},  {"k", false, true},     {"m", true, false},
                 {"l", true, true},  {"l", false, false}, {"missing", true, true}};
    // TRUE and false match in any case and 2 counts as true, but yes is not understood, so the
    // fallback is returned.
    for (const auto& c : bools) EXPECT_EQ(ini.readBool("S", c.key, c.fallback), c.expect) << c.key;

    EXPECT_DOUBLE_EQ(ini.readFloat("S", "g", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "n", 0), 2.25);
    // Floats need the whole text to parse, so 1.5x and the empty value give the fallback.
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "h", 7), 7);
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "f", 7), 7);
}

TEST(IniFile, RewriteKeepsCommentsOrderAndLineEndings) {
    IniFile ini;
    // With autosave off, writes change only the text in memory.
    ini.setAutoSave(false);
    ini.parse("\xEF\xBB\xBF; settings\r\n[Main]\r\nBar=2\r\n; "
              "machine\r\nCourse=16\r\n\r\n[Font]\r\nName=Arial\r\n");
    EXPECT_TRUE(ini.writeInteger("main", "bar", 4));       // in place, original spelling kept
    EXPECT_TRUE(ini.writeString("MAIN", "Gauge", "28"));   // after the section's last key
    EXPECT_TRUE(ini.writeString("Printer", "Style", "1")); // new section at the end
    EXPECT_TRUE(ini.writeString("Font", "Name", "  padded "));
    // The byte order mark is dropped and CR LF kept. Gauge goes before the blank line that ends
    // Main, Printer is added after a blank line, and the padded value is quoted.
    EXPECT_EQ(ini.text(),
              "; settings\r\n[Main]\r\nBar=4\r\n; machine\r\nCourse=16\r\nGauge=28\r\n\r\n[Font]\r\n"
              "Name=\"  padded \"\r\n\r\n[Printer]\r\nStyle=1\r\n");
    EXPECT_EQ(ini.readString("Font", "Name"), "  padded ");

    EXPECT_TRUE(ini.eraseKey("main", "COURSE"));
    EXPECT_FALSE(ini.keyExists("Main", "Course"));
    EXPECT_TRUE(ini.eraseSection("font"));
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Main", "Printer"}));
}

TEST(IniFile, EveryLeadingByteOrderMarkIsSkipped) {
    // Two marks in front (found by fuzzing): the first save wrote the second one at the start,
    // so the file read differently after it was saved.
    IniFile ini;
    ini.setAutoSave(false);
    ini.parse("\xEF\xBB\xBF\xEF\xBB\xBF[Main]\nBar=2\n");
    EXPECT_EQ(ini.readInteger("Main", "Bar", 0), 2);
    // Both marks are gone from the text, so saving does not change what a later read sees.
    EXPECT_EQ(ini.text(), "[Main]\nBar=2\n");
}

TEST(IniFile, ValuesRoundTripThroughTheFile) {
    TempFolder dir;
    const std::string path = dir / "Main.ini";
    const std::string values[] = {"plain", " lead", "trail ",      "\"quoted\"", "'single'",
                                  "a=b;c", "",      "한글 텍스트", "line\nbreak"};
    {
        // Writes go to the bound path, and the fresh IniFile below reads what was saved.
        IniFile ini(path);
        for (size_t i = 0; i < std::size(values); ++i)
            EXPECT_TRUE(ini.writeString("S", std::to_string(i), values[i]));
    }
    IniFile back(path);
    for (size_t i = 0; i < std::size(values); ++i) {
        // A line break cannot be kept in one line and comes back as a space. Every other value,
        // quotes and Korean text included, returns unchanged.
        std::string expect = values[i] == std::string("line\nbreak") ? "line break" : values[i];
        EXPECT_EQ(back.readString("S", std::to_string(i), "?"), expect) << i;
    }
    EXPECT_NE(readFile(path).substr(0, 3), "\xEF\xBB\xBF");
}

TEST(IniFile, MissingFilesAreEmptyAndFailedSavesReportFalse) {
    TempFolder dir;
    IniFile missing;
    // A missing file loads as empty and still counts as success.
    EXPECT_TRUE(missing.load(dir / "none.ini"));
    EXPECT_TRUE(missing.sections().empty());

    // A folder where the file should be cannot be read or replaced.
    std::filesystem::create_directory(dir / "Environment.ini");
    IniFile blocked;
    EXPECT_FALSE(blocked.load(dir / "Environment.ini"));
    EXPECT_FALSE(blocked.writeString("Environment", "Language", "Korean"));

    IniFile noFolder(dir / "absent/Environment.ini");
    // Saving does not create a missing parent folder.
    EXPECT_FALSE(noFolder.writeString("Environment", "Language", "Korean"));
}

TEST(IniFile, FindsFilesInAnyLetterCase) {
    TempFolder dir;
    writeFile(dir / "ENVIRONMENT.INI", "[Environment]\nLanguage=Korean\n");
    EXPECT_EQ(findFileNoCase(dir.path(), "Environment.ini"), dir / "ENVIRONMENT.INI");
    // With no match, the name is joined to the folder as given.
    EXPECT_EQ(findFileNoCase(dir.path(), "Main.ini"), dir / "Main.ini");
}
