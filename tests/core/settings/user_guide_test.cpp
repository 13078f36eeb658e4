#include "core/settings/user_guide.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

using namespace kentra;
using kentra::test::TempFolder;
using kentra::test::writeFile;

TEST(UserGuide, FoundInTheDocumentationFolderBesideTheProgramsFolder) {
    TempFolder root;
    const std::string bin = root / "bin";
    writeFile(bin + "/kentra", "program");
    // Not there yet: no path, so the window can say so instead of showing an empty page.
    EXPECT_EQ(userGuideFile(bin), "");
    EXPECT_EQ(userGuideFile(""), "");
    writeFile(root / "share/doc/kentra/user-guide.md", "# Guide\n");
    EXPECT_EQ(userGuideFile(bin), root / "share/doc/kentra/user-guide.md");
    // A trailing separator or a relative step in the program's folder changes nothing.
    EXPECT_EQ(userGuideFile(bin + "/"), root / "share/doc/kentra/user-guide.md");
    EXPECT_EQ(userGuideFile(bin + "/../bin"), root / "share/doc/kentra/user-guide.md");
}
