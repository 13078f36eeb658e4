// Every command that writes a file, on a full disk and onto a folder: a non-zero exit with one line
// naming the file, the previous file kept and no temporary file left.
#include "support/cli_run.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using kentra::test::examplesDir;

namespace {

class CliSaveFailure : public kentra::test::CliTest {};

std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST_F(CliSaveFailure, EveryWritingCommandReportsAFailedSave) {
    const std::string design = examplesDir() + "/locknit.trc";
    const std::string yarn = kentra::test::dataDir() + "/tricot/melange.yan";
    struct Case {
        const char* name;
        std::vector<std::string> args; // "OUT" is replaced by the output path
    };
    const Case cases[] = {
        {"new.trc", {"new", "OUT", "--bars", "3"}},
        {"convert.trc", {"convert", design, "OUT", "--compress"}},
        {"chart.png", {"chart", design, "-o", "OUT"}},
        {"chart.bmp", {"chart", design, "-o", "OUT"}},
        {"simulate.jpg", {"simulate", design, "-o", "OUT", "--seed", "1"}},
        {"export.ktd", {"export", design, "-o", "OUT"}},
        {"thumbnail.png", {"thumbnail", design, "OUT"}},
        {"yarn.png", {"yarn", "make", yarn, "-o", "OUT"}},
        {"sheet.pdf", {"sheet", design, "--style", "simple", "-o", "OUT"}},
    };
    const fs::path out = dir / "out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(out);
        const fs::path target = out / c.name;
        auto argsFor = [&](const fs::path& p) {
            std::vector<std::string> a = c.args;
            for (std::string& s : a)
                if (s == "OUT") s = p.string();
            return a;
        };
        // Without a fault the command writes more than the limit below lets through.
        fileSizeLimit = 0;
        ASSERT_EQ(run(argsFor(target)).code, 0);
        const auto size = fs::file_size(target);
        std::ofstream(target, std::ios::binary) << "previous";

        fileSizeLimit = size / 2;
        auto r = run(argsFor(target));
        fileSizeLimit = 0;
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(target.string()), std::string::npos) << r.err;
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
        EXPECT_EQ(listing(out), std::set<std::string>{c.name});

        // Onto a folder.
        fs::remove(target);
        fs::create_directories(target / "inside");
        r = run(argsFor(target));
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(fs::is_directory(target / "inside"));
        EXPECT_EQ(listing(out), std::set<std::string>{c.name});
        fs::remove_all(out);
    }
}

} // namespace
