/*
 * Tests the per-user key store and the recent-files list kept in it. The first test writes keys
 * through one Registry and reads them back through a second one opened on the same fake
 * environment, so every value checked has gone through the file. Key and value names match without
 * regard to case. A store that fails to open hands back fallbacks and refuses writes. The last
 * test checks the list rules of pushRecentFile and a round trip of the list through the store.
 */
#include "core/settings/recent_files.h"
#include "core/settings/registry.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

using namespace kentra;
using kentra::test::fakeEnvironment;
using kentra::test::TempFolder;
using kentra::test::writeFile;

TEST(Registry, LivesInTheUserConfigFolderAndPersists) {
    TempFolder root;
    EnvLookup env = fakeEnvironment(root.path());
    // The path is built from XDG_CONFIG_HOME, root/config, with Kentra/registry.ini added.
    EXPECT_EQ(Registry::defaultPath(env), root / "config/Kentra/registry.ini");

    Registry reg;
    ASSERT_TRUE(reg.openDefault(env)); // creates the missing folder
    EXPECT_TRUE(reg.writeString(kRegCommon, kRegDefaultFontName, "Arial"));
    EXPECT_TRUE(reg.writeString("\\SOFTWARE\\Brisel\\Lumetra\\3.0\\", "Path", "/opt/x"));
    EXPECT_TRUE(reg.writeString("SOFTWARE\\Brisel\\Lumetra\\2.5", "Path", "/opt/y"));
    EXPECT_TRUE(reg.writeString("SOFTWARE\\Brisel\\Lumetra\\2.5\\Deeper", "Path", "/opt/z"));

    Registry again;
    ASSERT_TRUE(again.openDefault(env));
    EXPECT_EQ(again.readString("common", "defaultfontname"), "Arial");
    // A value never written reads as the fallback passed in.
    EXPECT_EQ(again.readString(kRegCommon, kRegDefaultDir, "fallback"), "fallback");
    // Only direct children are listed, in the order they were first written: 3.0 comes before 2.5,
    // and 2.5\Deeper is absent. The leading and trailing backslashes on the 3.0 key did not make a
    // separate branch.
    EXPECT_EQ(again.subkeyNames("SOFTWARE\\Brisel\\Lumetra\\"), (std::vector<std::string>{"3.0", "2.5"}));
    EXPECT_TRUE(again.keyExists("software\\brisel\\lumetra"));
    EXPECT_TRUE(again.subkeyNames("SOFTWARE\\Other").empty());

    // Without HOME or XDG folders there is no key to open.
    EnvLookup none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(Registry::defaultPath(none), "");
}

TEST(Registry, AKeyThatCannotBeOpenedGivesFallbacks) {
    TempFolder root;
    // A plain file named config stands where config/Kentra must be created, so openDefault fails.
    writeFile(root / "config", "a file where the folder should be");
    Registry reg;
    EXPECT_FALSE(reg.openDefault(fakeEnvironment(root.path())));
    EXPECT_EQ(reg.readString(kRegCommon, kRegDefaultDir, "exe"), "exe");
    EXPECT_FALSE(reg.writeString(kRegCommon, kRegDefaultDir, "/x"));
    // An unopened store gives an empty recent list rather than an error.
    EXPECT_TRUE(readRecentFiles(reg).empty());
}

TEST(RecentFiles, NewestFirstWithoutDuplicatesAtMostTen) {
    std::vector<std::string> files;
    // Eleven pushes into a list capped at ten, each new name going to the front.
    for (int i = 0; i < 11; ++i) pushRecentFile(files, "f" + std::to_string(i) + ".trc");
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(files.front(), "f10.trc");
    EXPECT_EQ(files.back(), "f1.trc"); // f0 pushed out

    // A name already in the list moves to the front instead of being added twice, so the size
    // stays ten.
    pushRecentFile(files, "f5.trc");
    EXPECT_EQ(files.front(), "f5.trc");
    EXPECT_EQ(std::count(files.begin(), files.end(), "f5.trc"), 1);
    EXPECT_EQ(files.size(), 10u);
    pushRecentFile(files, "F5.trc"); // compared exactly
    // The upper-case name counts as new and goes first, pushing the earlier f5.trc to second
    // place.
    EXPECT_EQ(files[1], "f5.trc");

    TempFolder root;
    Registry reg;
    ASSERT_TRUE(reg.openDefault(fakeEnvironment(root.path())));
    std::vector<std::string> three{"/a.trc", "/b.trc", "/c.trc"};
    ASSERT_TRUE(writeRecentFiles(reg, three));
    EXPECT_EQ(readRecentFiles(reg), three);
    // All ten slots, 0 to 9, are written even for three names. Reading still returns only the
    // three, so empty slots are skipped.
    EXPECT_TRUE(reg.valueExists(kRegRecentFiles, "9")); // missing items are written empty
    EXPECT_EQ(reg.readString(kRegRecentFiles, "9", "?"), "");
}
