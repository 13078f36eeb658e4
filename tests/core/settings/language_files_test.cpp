/*
 * Checks the shipped .tdw language files, INI texts of numbered string sections, and their loading
 * through TStringTable. English is the reference: each of its sections needs a positive Length
 * that every language repeats. A table loaded with English beside it must give a text for every
 * index below Length.
 */
#include "core/settings/string_table.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include "support/test_paths.h"

using namespace kentra;

namespace {

// Sections the English file must contain.
const char* const kSections[] = {"Common",          "Message",         "Main",       "Guide Bar",
                                 "Treatment",       "Environment",     "Design",     "DesignViewer",
                                 "Editor",          "InputMode3",      "PathData",   "Simulation",
                                 "Simulation Adv",  "Viewer",          "Capture",    "FileManager",
                                 "ColorLibrary",    "ColorChart",      "Palette",    "UserColor",
                                 "UserColorData",   "DTPColorLibrary", "YarnList",   "YarnTable",
                                 "YarnRepeat",      "YarnUnit",        "YarnDesign", "BaseYarnDesign",
                                 "MetaData",        "Composition",     "Cost",       "Print",
                                 "HiddenPrintData", "Print_landscape", "Print_cost"};

const char* const kLanguages[] = {"English", "Korean", "Chinese"};

} // namespace

TEST(LanguageFiles, EverySectionIsCompleteInEveryLanguage) {
    const std::string dir = kentra::test::dataDir();
    IniFile english(dir + "/English.tdw");
    for (const char* language : kLanguages) {
        const std::string path = dir + "/" + language + ".tdw";
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        // The files must not start with a byte order mark.
        EXPECT_NE(test::readFile(path).substr(0, 3), "\xEF\xBB\xBF") << language;
        IniFile file(path);
        // Every section of the file, including ones beyond the list above, must be well formed.
        for (const std::string& section : english.sections()) {
            const int length = english.readInteger(section, "Length", 0);
            EXPECT_GT(length, 0) << section;
            EXPECT_EQ(file.readInteger(section, "Length", 0), length) << language << " " << section;
            for (const std::string& key : file.keys(section)) {
                if (key == "Length") continue;
                // Apart from Length, every key must be a decimal index below Length.
                EXPECT_TRUE(std::all_of(key.begin(), key.end(), ::isdigit))
                    << language << " " << section << " " << key;
                EXPECT_LT(std::atoi(key.c_str()), length) << language << " " << section << " " << key;
            }
            TStringTable table;
            ASSERT_TRUE(table.load(file, english, section)) << language << " " << section;
            for (int k = 0; k < length; ++k) {
                if (language == std::string("English")) {
                    // Only English must hold every index itself.
                    EXPECT_FALSE(english.readString(section, std::to_string(k)).empty())
                        << section << " " << k;
                }
                // Every index must yield non-empty text from the table loaded from the translation
                // together with the English file.
                EXPECT_FALSE(table.text(k).empty()) << language << " " << section << " " << k;
            }
        }
    }
    for (const char* section : kSections) EXPECT_TRUE(english.sectionExists(section)) << section;
}

TEST(LanguageFiles, ShippedTextsLoadThroughTheProgramDirectory) {
    TStringTable main, message;
    // This load form finds the file from the folder and the language name.
    ASSERT_TRUE(main.load(kentra::test::dataDir(), "Korean", "Main"));
    EXPECT_EQ(main.text(1), "메인 메뉴");
    EXPECT_EQ(main.text(2), "기본 설정 메뉴");
    EXPECT_EQ(main.text(10), "바");
    // The index count(), one past the last, gives empty text.
    EXPECT_EQ(main.text(main.count()), "");
    ASSERT_TRUE(message.load(kentra::test::dataDir(), "English", "Message"));
    // Message 2 ends with CR LF in the loaded text.
    EXPECT_EQ(message.text(2).substr(message.text(2).size() - 2), "\r\n");
    EXPECT_FALSE(message.text(80).empty());
}
