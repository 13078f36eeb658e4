// kentra-cli measure density on fabric pictures of the simulate command.
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/simulation/run_simulation.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Exit status and captured stdout of one run. The code stays -1 when the pipe cannot be opened or
// the program did not exit normally.
struct CliRun {
    int code = -1;
    std::string out;
};

// Runs the program with a private settings folder; stdout is captured, stderr goes to a file.
CliRun cli(const std::string& args, const fs::path& dir) {
    // Both XDG variables point into the test folder, so the run neither reads nor writes the
    // user's settings. The args are pasted into the shell line unchanged, so callers put each path
    // in single quotes.
    const std::string cmd = "XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_DATA_HOME='" +
                            (dir / "share").string() + "' '" + kentra::test::cliPath() + "' " + args +
                            " 2>'" + (dir / "stderr").string() + "'";
    CliRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    // A run ended by a signal gives -1, which no test expects, so a crash fails the check on the
    // exit code.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Pulls a number out of flat JSON text by searching for the quoted key and its colon, then parsing
// from just past them. The offset key.size() + 3 covers the two quotes and the colon, for example
// 8 for "wales". Because the search includes the closing quote, "wales" cannot match "walesPerCm".
// A missing key gives NAN, which fails any EXPECT_NEAR.
double field(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return NAN;
    return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

class MeasureCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps separate test processes from sharing a folder.
        dir = fs::temp_directory_path() / ("kentra_measure_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(MeasureCli, DensityOfASimulatedFabric) {
    // A fabric of the simulator at zoom 8; its loop pitches follow from the design and the zoom.
    kentra::Document doc;
    doc.startUp(kentra::MachineDefaults{});
    ASSERT_TRUE(
        kentra::openDesign(kentra::test::examplesDir() + "/tricot.trc", doc, kentra::MachineDefaults{}).ok());
    doc.simulationData.zoomWhole = 8;
    kentra::SimulationContext ctx;
    kentra::SimulationOptions opt;
    opt.boxWidth = 600;
    opt.boxHeight = 400;
    kentra::TCorvanBitmap fabric;
    const kentra::SimulationRun run = kentra::RunSimulation(doc, opt, fabric, ctx);
    ASSERT_EQ(run.status, kentra::SimulationStatus::Ok);
    const std::string pic = (dir / "tricot.png").string();
    ASSERT_TRUE(fabric.SaveToFile(pic, 75));
    // Expected pitches in pixels: the repeat's width and height divided by its wale and course
    // counts.
    const double wale = double(run.repeatWidth) / run.wales, course = double(run.repeatHeight) / run.courses;

    const CliRun r = cli("measure density '" + pic + "' --json", dir);
    ASSERT_EQ(r.code, 0) << r.out;
    const double wp = field(r.out, "walePitch"), cp = field(r.out, "coursePitch");
    // The measured pitch may differ from the simulated one by up to 2 percent.
    EXPECT_NEAR(wp, wale, 0.02 * wale);
    EXPECT_NEAR(cp, course, 0.02 * course);
    EXPECT_NEAR(field(r.out, "angleDegrees"), 0, 1);
    // At the default calibration (9.375 um per pixel).
    EXPECT_NEAR(field(r.out, "walesPerCm"), 10000 / (wp * 9.375), 0.01);
    EXPECT_NEAR(field(r.out, "wpi"), field(r.out, "walesPerCm") * 2.54, 0.01);
    EXPECT_EQ(field(r.out, "cpc"), field(r.out, "coursesPerCm"));
    const int wales = int(field(r.out, "wales")), courses = int(field(r.out, "courses"));
    EXPECT_GT(wales, 10);
    EXPECT_GT(courses, 10);
    // One [x,y] pair per lattice point.
    size_t pairs = 0;
    // Starts at the opening bracket of the points array and counts every later bracket; each one
    // opens a pair.
    for (size_t at = r.out.find("\"points\":[") + 9; (at = r.out.find("[", at + 1)) != std::string::npos;)
        ++pairs;
    EXPECT_EQ(pairs, size_t(wales) * size_t(courses));

    const CliRun scaled = cli("measure density '" + pic + "' --um-per-dot 4.6875 --json", dir);
    // 4.6875 is half of 9.375, so the same pixel pitch covers half the length and the density
    // doubles.
    EXPECT_NEAR(field(scaled.out, "walesPerCm"), 2 * field(r.out, "walesPerCm"), 0.01);
}

TEST_F(MeasureCli, RefusesWhatItCannotMeasure) {
    // A picture of one flat colour: no loops.
    const fs::path flat = dir / "flat.bmp";
    kentra::TCorvanBitmap gray;
    ASSERT_TRUE(gray.Create(64, 64, nullptr, 24));
    gray.FillRect(0x808080, 0, 0, 64, 64);
    ASSERT_TRUE(gray.SaveToFile(flat.string(), 6));
    const CliRun none = cli("measure density '" + flat.string() + "' --json", dir);
    // A picture with no loops exits with 2 and prints nothing on stdout, and a missing file also
    // gives 2. A negative scale or a missing picture argument is a usage error with code 1.
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.out.empty());
    EXPECT_EQ(cli("measure density '" + (dir / "missing.png").string() + "'", dir).code, 2);
    EXPECT_EQ(cli("measure density '" + flat.string() + "' --um-per-dot -3", dir).code, 1);
    EXPECT_EQ(cli("measure density", dir).code, 1);
}

} // namespace
