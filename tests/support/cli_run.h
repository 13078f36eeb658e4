#pragma once
// Runs the built kentra-cli the way a user would, for the command-line tests: in a child process
// with its own settings and data folders, its output and errors caught in files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kentra::test {

struct CliOutcome {
    int code = -1; // exit code; 128 + signal when killed
    std::string out, err;
};

std::string slurp(const std::filesystem::path& file);

// A private folder per test: kentra-cli runs there with XDG_CONFIG_HOME and XDG_DATA_HOME inside
// it, no proxy, and `input` on its standard input.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CliOutcome run(std::vector<std::string> args, const std::string& input = "");
    std::string path(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
    // When set, the command runs with this file size limit and SIGXFSZ ignored: a full disk.
    unsigned long fileSizeLimit = 0;
};

} // namespace kentra::test
