// Installs the built programs into a fresh prefix and checks the desktop integration there.
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(Install, CleanPrefixPassesTheDesktopChecks) {
    namespace fs = std::filesystem;
    const fs::path build = fs::path(kentra::test::cliPath()).parent_path().parent_path();
    const std::string command = kentra::test::sourceDir() + "/tools/check-install.sh '" + build.string() +
                                "' '" + kentra::test::examplesDir() + "/tricot.trc'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
