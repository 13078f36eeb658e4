// Runs the real kentra-cli binary and checks exit codes and output.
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

// Each test reaches the real binary through the fixture's run, which returns the exit code and
// both output streams, and through path, which names a file in the test's own folder.
class Cli : public kentra::test::CliTest {};

} // namespace

// Exit code 1 stands for misuse of the command line: no command, an unknown command, a command
// without its file, an option value out of range or missing, a misspelt option, and convert with a
// single path.
TEST_F(Cli, UsageErrorsExitWithOne) {
    for (auto args : std::vector<std::vector<std::string>>{{},
                                                           {"frobnicate"},
                                                           {"info"},
                                                           {"new", "x.trc", "--bars", "9"},
                                                           {"new", "x.trc", "--courses", "0"},
                                                           {"new", "x.trc", "--bars"},
                                                           {"info", "a.trc", "--jsn"},
                                                           {"convert", "only-one.trc"}}) {
        // The failure message names the first word, or "(none)" for the empty list, so a failing
        // case can be told apart.
        EXPECT_EQ(run(args).code, 1) << (args.empty() ? "(none)" : args[0]);
    }
    // --help must exit 0, so the 1 above is not simply returned for every run.
    EXPECT_EQ(run({"--help"}).code, 0);
}

TEST_F(Cli, BadFilesExitWithTwoAndOneLine) {
    // Per its comment, the header declares a version above the 102 that info reports for readable
    // files, so the read stops at a version check.
    std::ofstream(path("future.trc"), std::ios::binary).write("\x67\x00\x00\x00", 4); // version 103
    // Five bytes in all, a header and one stray byte; the reasons table below expects "cut off at
    // byte 5" for it.
    std::ofstream(path("short.trc"), std::ios::binary).write("\x66\x00\x00\x00\x01", 5);
    for (const char* name : {"missing.trc", "future.trc", "short.trc"}) {
        Outcome r = run({"info", path(name)});
        EXPECT_EQ(r.code, 2) << name;
        // Exactly one newline on stderr means the error is reported as a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_NE(run({"info", path("future.trc")}).err.find("version error"), std::string::npos);
    // The line names the file and says what is wrong with it, as the program's message does.
    std::ofstream(path("picture.trc"), std::ios::binary).write("\x89PNG\r\n\x1a\n", 8);
    // Opening and closing the stream creates a zero-byte file, which must be reported as empty
    // rather than cut off.
    std::ofstream(path("empty.trc"), std::ios::binary).close();
    // A directory given a design extension, which must be reported as a folder rather than as an
    // unreadable file.
    std::filesystem::create_directory(path("folder.trc"));
    const struct {
        const char* name;
        const char* reason;
    } reasons[] = {{"short.trc", "cut off at byte 5"},
                   {"picture.trc", "not a design file"},
                   {"empty.trc", "the file is empty"},
                   {"folder.trc", "a folder, not a file"},
                   {"missing.trc", "no such file"}};
    for (const auto& c : reasons) {
        const Outcome r = run({"info", path(c.name)});
        EXPECT_EQ(r.code, 2) << c.name;
        // The message is "<path>: <reason>", for example "<dir>/short.trc: cut off at byte 5", so
        // both the file and the cause must appear.
        EXPECT_NE(r.err.find(path(c.name) + ": " + c.reason), std::string::npos) << r.err;
    }
}

TEST_F(Cli, NewConvertInfoRoundTrip) {
    // Round trip: new writes a 4-bar, 32-course design, convert recompresses it, and info must
    // show the same values plus every section key.
    ASSERT_EQ(run({"new", path("a.trc"), "--bars", "4", "--courses", "32"}).code, 0);
    ASSERT_EQ(run({"convert", path("a.trc"), path("b.trc"), "--compress"}).code, 0);
    Outcome r = run({"info", path("b.trc"), "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* key : {"\"fileVersion\": 102", "\"barCount\": 4", "\"courseCount\": 32", "\"velLayer\"",
                            "\"repeatNeedles\"", "\"treatment\"", "\"guideBarData\"", "\"simulationData\"",
                            "\"simulationImage\"", "\"chartSettings\"", "\"cost\"", "\"metaData\""}) {
        EXPECT_NE(r.out.find(key), std::string::npos) << key;
    }
    // convert keeps the design; only the stored file name may differ.
    Outcome a = run({"info", path("a.trc"), "--json"});
    // Removes the "fileName" entry up to its line end so the two JSON outputs can be compared as a
    // whole. This relies on info printing each entry on its own line.
    auto strip = [](std::string s) {
        auto k = s.find("\"fileName\"");
        return s.erase(k, s.find('\n', k) - k);
    };
    EXPECT_EQ(strip(a.out), strip(r.out));
    // Plain-text info must also read the compressed copy.
    EXPECT_EQ(run({"info", path("b.trc")}).code, 0);
}

TEST_F(Cli, EverySampleDesignOpens) {
    size_t count = 0;
    // Every .trc in the samples folder must open as version 102. The count check at the end keeps
    // an empty or wrong folder from passing with no iterations.
    for (const auto& e : fs::directory_iterator(kentra::test::examplesDir())) {
        if (e.path().extension() != ".trc") continue;
        ++count;
        Outcome r = run({"info", e.path().string(), "--json"});
        EXPECT_EQ(r.code, 0) << e.path() << r.err;
        EXPECT_NE(r.out.find("\"fileVersion\": 102"), std::string::npos) << e.path();
    }
    EXPECT_GE(count, 8u);
}

TEST_F(Cli, PaletteAndColourLookups) {
    Outcome p = run({"palette", "info", (kentra::test::dataDir() + "/color/Textile.fcr"), "--json"});
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_NE(p.out.find("\"color\""), std::string::npos);
    // A missing palette file exits with 2, like a missing design, not with 1.
    EXPECT_EQ(run({"palette", "info", path("missing.fcr"), "--json"}).code, 2);

    Outcome hit = run({"colour", "find", "printer", "10-02:03"});
    EXPECT_EQ(hit.code, 0) << hit.err;
    // A found code prints a value beginning with "0x00" at the start of the output.
    EXPECT_EQ(hit.out.rfind("0x00", 0), 0u) << hit.out;
    // An unknown code in a known library is a failed lookup (2), while an unknown library name is
    // a usage error (1).
    EXPECT_EQ(run({"colour", "find", "cvstandard", "no-such-code"}).code, 2);
    EXPECT_EQ(run({"colour", "find", "rainbow", "1"}).code, 1);
}

TEST_F(Cli, NearestColoursAndTheVersion) {
    // A CV Standard colour typed as #RRGGBB finds itself first, at no difference.
    Outcome self = run({"colour", "nearest", "#FFD9E3", "--library", "cvstandard", "--top", "3", "--json"});
    ASSERT_EQ(self.code, 0) << self.err;
    EXPECT_NE(self.out.find("\"code\": \"0211\""), std::string::npos) << self.out;
    const size_t first = self.out.find("\"deltaE00\": ");
    ASSERT_NE(first, std::string::npos) << self.out;
    // 12 is the length of "\"deltaE00\": ", so the two characters read are the value and its line
    // break; "0\n" means a difference of exactly zero.
    EXPECT_EQ(self.out.substr(first + 12, 2), "0\n") << self.out; // the nearest is the colour itself
    EXPECT_EQ(std::count(self.out.begin(), self.out.end(), '{'), 5) << self.out; // the whole, the colour, 3 hits

    Outcome text = run({"colour", "nearest", "50,20,-30", "--top", "5"});
    ASSERT_EQ(text.code, 0) << text.err;
    // Plain text prints one line per hit, so --top 5 gives five line breaks.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 5) << text.out;
    // A five-digit hex colour, a colour name, an unknown library and a zero --top are all usage
    // errors.
    for (auto args : std::vector<std::vector<std::string>>{{"colour", "nearest", "#12345"},
                                                           {"colour", "nearest", "red"},
                                                           {"colour", "nearest", "#123456", "--library", "x"},
                                                           {"colour", "nearest", "#123456", "--top", "0"}})
        EXPECT_EQ(run(args).code, 1) << args[2] << " " << args.back();

    Outcome version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("kentra-cli ", 0), 0u) << version.out;
    // Two dots means the version has three dotted parts after the program name.
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '.'), 2) << version.out;
}

TEST_F(Cli, LappingTextsAsTheEditorsReadThem) {
    Outcome m2 = run({"lapping", "parse", "--mode2", "10 12", "--courses", "4"});
    EXPECT_EQ(m2.code, 0) << m2.err;
    // The two-value mode 2 text is expanded over the four courses requested, one line per course.
    EXPECT_EQ(m2.out, "1 0\n1 2\n1 0\n1 2\n");
    Outcome el = run({"lapping", "parse", "--el", "(10 12) * 3 + (23 21) * 1"});
    // (10 12) * 3 + (23 21) * 1 expands to six plus two values, so the second line holds their
    // count, 8.
    EXPECT_EQ(el.out, "10 12 10 12 10 12 23 21\n8\n");
    EXPECT_EQ(el.err, "");
    Outcome big = run({"lapping", "parse", "--el", "(10) * 3000"});
    // 3000 repeats exceed the limit: a warning goes to stderr and the count printed becomes 2500.
    EXPECT_EQ(big.err, "Too big number! reset to 2500\n");
    EXPECT_NE(big.out.find("\n2500\n"), std::string::npos);
    // Giving two input modes at once is a usage error.
    EXPECT_EQ(run({"lapping", "parse", "--mode1", "--el", "x"}).code, 1);
}

TEST_F(Cli, ChartPictureOfASample) {
    const std::string png = path("chart.png"), bmp = path("chart.bmp");
    Outcome r = run({"chart", (kentra::test::examplesDir() + "/powernet.trc"), "-o", png, "--zoom", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A PNG file has one non-text byte before "PNG", so bytes 1 to 3 are checked. A BMP begins
    // with "BM".
    EXPECT_EQ(slurp(png).substr(1, 3), "PNG");
    ASSERT_EQ(run({"chart", (kentra::test::examplesDir() + "/tricot.trc"), "-o", bmp, "--background", "white"}).code, 0);
    EXPECT_EQ(slurp(bmp).substr(0, 2), "BM");
    // An unsupported output extension and a --zoom of 3 are both refused as usage errors, while
    // zoom 2 above is accepted.
    EXPECT_EQ(run({"chart", (kentra::test::examplesDir() + "/tricot.trc"), "-o", path("x.gif")}).code, 1);
    EXPECT_EQ(run({"chart", (kentra::test::examplesDir() + "/tricot.trc"), "-o", png, "--zoom", "3"}).code, 1);
}

TEST_F(Cli, SimulateIsReproducibleAndRunInPrintsEveryCourse) {
    const std::string a = path("a.png"), b = path("b.png");
    for (const auto& out : {a, b}) {
        Outcome r = run(
            {"simulate", (kentra::test::examplesDir() + "/locknit.trc"), "-o", out, "--seed", "7", "--box", "200x150"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // The same seed and box must give byte-identical pictures on two separate runs.
    EXPECT_EQ(slurp(a), slurp(b));
    EXPECT_EQ(run({"simulate", (kentra::test::examplesDir() + "/locknit.trc"), "-o", a, "--zoom", "abc"}).code, 1);
    EXPECT_EQ(run({"simulate", (kentra::test::examplesDir() + "/locknit.trc"), "-o", a, "--effect", "fancy"}).code, 1);

    Outcome f = run({"runin", (kentra::test::examplesDir() + "/el_repeat.trc"), "--bar", "1", "--formula"});
    ASSERT_EQ(f.code, 0) << f.err;
    // The formula output for bar 1 of el_repeat has exactly 240 lines.
    EXPECT_EQ(std::count(f.out.begin(), f.out.end(), '\n'), 240);
    Outcome o = run({"runin", (kentra::test::examplesDir() + "/locknit.trc"), "--bar", "0", "--optimize", "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out.front(), '[');
    // A run-in request for bar 4 of locknit is refused with a usage error.
    EXPECT_EQ(run({"runin", (kentra::test::examplesDir() + "/locknit.trc"), "--bar", "4", "--formula"}).code, 1);
}

TEST_F(Cli, PathsNameTheUsersFoldersNeverTheProgramFolder) {
    Outcome r = run({"paths", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    // All folders except the registry file are expected under dir/share/kentra. The registry sits
    // under dir/config/Kentra, so both locations depend on the fixture's folder.
    const std::string data = (dir / "share" / "kentra").string();
    EXPECT_NE(r.out.find("\"programDirectory\": \"" + data + "\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"settingsFile\": \"" + data + "/Environment.ini\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"registryFile\": \"" + (dir / "config" / "Kentra" / "registry.ini").string() + "\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"designFolder\": \"" + data + "/tricot\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"uploadFolder\": \"" + data + "/Upload\""), std::string::npos) << r.out;
    // The shipped data was copied there on the way.
    EXPECT_TRUE(fs::exists(fs::path(data) / "English.tdw"));
    Outcome plain = run({"paths"});
    EXPECT_EQ(plain.code, 0);
    // Plain output separates each name from its value with two spaces.
    EXPECT_NE(plain.out.find("programDirectory  " + data), std::string::npos) << plain.out;
    EXPECT_EQ(run({"paths", "extra"}).code, 1);
}

TEST_F(Cli, SimulateGivesTheSamePictureOnAnyThreadCount) {
    std::vector<std::string> outs;
    // Thread counts 1, 2, 3 and 0 must all give a picture identical to the one-thread run with the
    // same seed.
    for (const char* threads : {"1", "2", "3", "0"}) {
        const std::string out = path((std::string("t") + threads + ".bmp").c_str());
        Outcome r = run({"simulate", (kentra::test::examplesDir() + "/powernet.trc"), "-o", out, "--seed", "5", "--box",
                         "300x200", "--effect", "solid", "--threads", threads});
        ASSERT_EQ(r.code, 0) << r.err;
        outs.push_back(slurp(out));
    }
    for (size_t i = 1; i < outs.size(); ++i) EXPECT_EQ(outs[i], outs[0]) << i;
    // -1, 65 and a word are each refused as usage errors.
    for (const char* bad : {"-1", "65", "two"})
        EXPECT_EQ(run({"simulate", (kentra::test::examplesDir() + "/powernet.trc"), "-o", path("x.bmp"), "--threads", bad}).code,
                  1)
            << bad;
}
