// kentra-cli export, import and check, run as the real binary.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

using Outcome = kentra::test::CliOutcome;
using kentra::test::slurp;

// info --json without the stored simulation picture, which the text does not carry.
std::string withoutPicture(std::string json) {
    // Removes from the picture key up to "chartSettings". If that key were absent, erase would
    // clamp and drop everything from the picture on.
    const size_t at = json.find("\"simulationImage\"");
    if (at == std::string::npos) return json;
    const size_t end = json.find("\"chartSettings\"", at);
    return json.erase(at, end - at);
}

// Exports each sample to text, reimports it and checks that it matches; also covers broken input
// and the check command's exit codes.
class DesignTextCli : public kentra::test::CliTest {};

} // namespace

TEST_F(DesignTextCli, ExportThenImportGivesTheSameInfoForEverySample) {
    int samples = 0;
    for (const auto& e : fs::directory_iterator(kentra::test::examplesDir())) {
        if (e.path().extension() != ".trc") continue;
        ++samples;
        SCOPED_TRACE(e.path().filename().string());
        const std::string sample = e.path().string();
        ASSERT_EQ(run({"export", sample, "-o", path("x.ktd")}).code, 0);
        // The export must match, byte for byte, the .ktd shipped beside each sample, so any change
        // to the text format shows up here.
        EXPECT_EQ(slurp(path("x.ktd")), slurp(fs::path(e.path()).replace_extension(".ktd")));
        ASSERT_EQ(run({"import", path("x.ktd"), "-o", path("x.trc")}).code, 0);
        const Outcome a = run({"info", sample, "--json"});
        const Outcome b = run({"info", path("x.trc"), "--json"});
        ASSERT_EQ(a.code, 0);
        ASSERT_EQ(b.code, 0);
        // Export followed by import must keep everything info reports, except the stored picture
        // the text does not carry.
        EXPECT_EQ(withoutPicture(b.out), withoutPicture(a.out));
    }
    // Guards against an empty samples folder letting the loop pass with no checks.
    EXPECT_GE(samples, 9);
}

TEST_F(DesignTextCli, ImportOfABrokenTextNamesItsPlaceAndWritesNothing) {
    std::ofstream(path("broken.ktd")) << "{\n  \"format\": \"kentra-design-text\",\n  \"version\": 1,\n"
                                         "  \"bars\": [{\"lapping\": \"1-0/1-2/x\"}]\n}\n";
    const Outcome r = run({"import", path("broken.ktd"), "-o", path("out.trc")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("broken.ktd: line 4, column 33: a number is expected here"), std::string::npos)
        << r.err;
    // A failed import must leave no output file behind.
    EXPECT_FALSE(fs::exists(path("out.trc")));
    EXPECT_EQ(run({"import", path("missing.ktd"), "-o", path("out.trc")}).code, 2);
    EXPECT_EQ(run({"export", path("missing.trc"), "-o", path("out.ktd")}).code, 2);
    // Import without -o is a usage error (1), unlike an unreadable input (2).
    EXPECT_EQ(run({"import", path("broken.ktd")}).code, 1) << "-o is required";
}

TEST_F(DesignTextCli, CheckExitsWithThreeOnlyWhenThereAreErrors) {
    // The second bar's lapping is a %s placeholder that design fills in with snprintf, giving one
    // file per variant.
    const std::string text = "{\n  \"format\": \"kentra-design-text\", \"version\": 1,\n"
                             "  \"machine\": {\"gauge\": 28, \"courses\": 2},\n  \"bars\": [\n"
                             "    {\"lapping\": \"1-0/1-2//\", \"threading\": {\"runs\": \"1A\"}},\n"
                             "    {\"lapping\": \"1-0/%s//\", \"threading\": {\"runs\": \"1A\"}}\n  ]\n}\n";
    auto design = [&](const char* lap, const char* name) {
        char buf[1024];
        std::snprintf(buf, sizeof buf, text.c_str(), lap);
        std::ofstream(path(name)) << buf;
        return path(name);
    };
    // Run-in left at 1700 is only a warning.
    const Outcome clean = run({"check", design("2-3", "clean.ktd")});
    EXPECT_EQ(clean.code, 0) << clean.out;
    EXPECT_NE(clean.out.find("0 errors"), std::string::npos) << clean.out;

    // "20-21" lies beyond the default shog range 0-16. This is an error on bar 2, counted from 1,
    // so the exit code is 3.
    const Outcome faulty = run({"check", design("20-21", "faulty.ktd"), "--json"});
    EXPECT_EQ(faulty.code, 3) << faulty.out;
    EXPECT_NE(faulty.out.find("\"rule\": \"shog-range\""), std::string::npos) << faulty.out;
    EXPECT_NE(faulty.out.find("\"severity\": \"error\""), std::string::npos);
    EXPECT_NE(faulty.out.find("\"bar\": 2"), std::string::npos);
    EXPECT_NE(faulty.out.find("beyond the shog range 0-16"), std::string::npos);
    // Widening the shog range to 24 turns the same file into a clean one.
    EXPECT_EQ(run({"check", path("faulty.ktd"), "--shog-range", "24"}).code, 0);

    // Every shipped sample must pass check without errors.
    for (const auto& e : fs::directory_iterator(kentra::test::examplesDir()))
        if (e.path().extension() == ".trc") EXPECT_EQ(run({"check", e.path().string()}).code, 0) << e.path();
}
