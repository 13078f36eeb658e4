// kentra-cli model: the glTF file, the length table, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/cli_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Runs the program through the shared CliTest helpers; example() builds a path into the examples
// folder.
class ModelCli : public kentra::test::CliTest {
protected:
    std::string example(const char* name) { return kentra::test::examplesDir() + "/" + name; }
};

TEST_F(ModelCli, WritesAGlbAndPrintsTheLengthTable) {
    // Skipped when no program path is known.
    if (kentra::test::cliPath().empty()) GTEST_SKIP();
    const std::string out = path("locknit.glb");
    const auto o = run({"model", example("locknit.trc"), "-o", out, "--tiles", "2x3", "--back"});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string bytes = kentra::test::slurp(out);
    ASSERT_GT(bytes.size(), 20u);
    // A binary glTF file starts with the four bytes glTF. The layer names sit as plain text in the
    // file's JSON part.
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_NE(bytes.find("\"Layer 2\""), std::string::npos);

    const auto l = run({"model", example("locknit.trc"), "--lengths", "--json"});
    ASSERT_EQ(l.code, 0) << l.err;
    const auto j = nlohmann::json::parse(l.out);
    // There is one entry per layer, in layer order. The second layer's model run-in must be longer
    // than the first's, and the first layer's formula value is pinned to 1208.2 within 0.1.
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[1]["name"], "Layer 2");
    EXPECT_GT(j[1]["modelRunIn"].get<double>(), j[0]["modelRunIn"].get<double>());
    EXPECT_NEAR(j[0]["formulaRunIn"].get<double>(), 1208.2, 0.1);

    const auto t = run({"model", example("locknit.trc"), "--lengths"});
    ASSERT_EQ(t.code, 0) << t.err;
    EXPECT_NE(t.out.find("Layer 1"), std::string::npos);
}

TEST_F(ModelCli, RefusalsLeaveTheOldFile) {
    if (kentra::test::cliPath().empty()) GTEST_SKIP();
    const std::string out = path("old.glb");
    std::ofstream(out) << "previous";
    // Far beyond the vertex cap: refused before anything is built, the old file stays.
    const auto big = run({"model", example("six_bar.trc"), "-o", out, "--tiles", "100x100"});
    EXPECT_EQ(big.code, 2);
    EXPECT_NE(big.err.find("vertices"), std::string::npos) << big.err;
    EXPECT_EQ(kentra::test::slurp(out), "previous");

    // Running without -o or --lengths, naming an .obj file, or giving a zero tile count stops with
    // usage code 1. A missing design gives 2.
    EXPECT_EQ(run({"model", example("locknit.trc")}).code, 1);
    EXPECT_EQ(run({"model", example("locknit.trc"), "-o", path("x.obj")}).code, 1);
    EXPECT_EQ(run({"model", example("locknit.trc"), "-o", out, "--tiles", "0x2"}).code, 1);
    EXPECT_EQ(run({"model", path("missing.trc"), "--lengths"}).code, 2);
}

} // namespace
