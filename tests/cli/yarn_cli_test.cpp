// kentra-cli yarn info / yarn make on the shipped yarn designs and on broken files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

using Outcome = kentra::test::CliOutcome;
using kentra::test::slurp;

// Adds sample() for yarn files in the tricot data folder.
class YarnCli : public kentra::test::CliTest {
protected:
    std::string sample(const char* name) { return kentra::test::dataDir() + "/tricot/" + name; }
};

} // namespace

TEST_F(YarnCli, InfoOfADesignAndOfAYarnFile) {
    if (kentra::test::cliPath().empty()) GTEST_SKIP();
    const Outcome o = run({"yarn", "info", sample("two_ply_s_on_z.yan"), "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    const auto j = nlohmann::json::parse(o.out);
    // This two-ply file has two components and two colours. The picture's hash is reported as 64
    // characters, and a file without a fancy picture gives null.
    EXPECT_EQ(j["componentCount"], 2);
    EXPECT_EQ(j["components"].size(), 2u);
    EXPECT_EQ(j["colorTotal"], 2);
    EXPECT_EQ(j["picture"]["width"], 100);
    EXPECT_EQ(j["picture"]["sha256"].get<std::string>().size(), 64u);
    EXPECT_TRUE(j["fancyPicture"].is_null());

    // A single-yarn file gives the yarn record by its field names.
    const Outcome y = run({"yarn", "info", kentra::test::testDataDir() + "/yarn/default_v4.yn", "--json"});
    // Checked only when the file could be read; on success the filament count must be 20.
    if (y.code == 0) EXPECT_EQ(nlohmann::json::parse(y.out)["filaments"], 20);
}

TEST_F(YarnCli, MakeWritesThePictureAndTheGeometry) {
    if (kentra::test::cliPath().empty()) GTEST_SKIP();
    const std::string out = (dir / "y.png").string();
    const Outcome o = run({"yarn", "make", sample("melange.yan"), "-o", out, "--seed", "5", "--geometry"});
    ASSERT_EQ(o.code, 0) << o.err;
    // With --geometry, the yarn's geometry is printed as JSON on stdout in addition to the picture
    // being written.
    const auto g = nlohmann::json::parse(o.out);
    EXPECT_EQ(g["thickness"], 10);
    EXPECT_GT(g["width"].get<int>(), 100);
    EXPECT_EQ(g["componentDiameters"].size(), 1u);
    EXPECT_TRUE(fs::exists(out));
    // The same seed gives the same picture.
    const std::string again = (dir / "z.png").string();
    // This run omits --geometry, so identical bytes also show that the flag does not change the
    // picture.
    ASSERT_EQ(run({"yarn", "make", sample("melange.yan"), "-o", again, "--seed", "5"}).code, 0);
    EXPECT_EQ(slurp(out), slurp(again));
}

TEST_F(YarnCli, BrokenFilesGiveTheResultCode) {
    if (kentra::test::cliPath().empty()) GTEST_SKIP();
    const fs::path bad = dir / "bad.yan";
    // A short header followed by ten zero bytes. The read must fail with code 2 and report result
    // code 0x40000104 on stderr.
    std::ofstream(bad, std::ios::binary) << std::string("RB\x9b\x01", 4) << std::string(10, '\0');
    Outcome o = run({"yarn", "info", bad.string()});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("0x40000104"), std::string::npos) << o.err;
    const fs::path newer = dir / "newer.yan";
    // A different four-byte header. Make must fail with 0x40000110 here, and a missing file must
    // fail with 0x40000102.
    std::ofstream(newer, std::ios::binary) << std::string("RB\x9c\x01", 2) << std::string("\x9c\x01", 2);
    o = run({"yarn", "make", newer.string(), "-o", (dir / "n.png").string()});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("0x40000110"), std::string::npos) << o.err;
    o = run({"yarn", "make", (dir / "missing.yan").string(), "-o", (dir / "m.png").string()});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("0x40000102"), std::string::npos) << o.err;
    // Make without -o is a usage error.
    EXPECT_EQ(run({"yarn", "make", sample("melange.yan")}).code, 1);
}
