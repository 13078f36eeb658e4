// kentra-cli sheet / production / cost on the example designs.
#include "core/document/design_file.h"
#include "core/production/cost.h"

#include "support/cli_run.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Outcome = kentra::test::CliOutcome;
using kentra::test::slurp;

// Adds example() for paths into the examples folder and pdfText() for the text of a written PDF.
class PrintCli : public kentra::test::CliTest {
protected:
    static std::string example(const char* name) { return kentra::test::examplesDir() + "/" + name; }

    // The text of a PDF, or nothing when pdftotext is not installed.
    std::string pdfText(const fs::path& pdf) {
        // The text goes to a single file in the test folder, overwritten by each call.
        const fs::path txt = dir / "text.txt";
        const std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "' 2>/dev/null";
        // A non-zero status, whether pdftotext is missing or failed, gives an empty string, and
        // the callers then skip their text checks.
        if (std::system(cmd.c_str()) != 0) return {};
        return slurp(txt);
    }
};

TEST_F(PrintCli, SheetsArePdfsWithTheirTexts) {
    struct Case {
        const char* style;
        const char* expected;
    };
    // Each sheet style, paired with a phrase its PDF must contain.
    const Case cases[] = {
        {"simple", "TRICOT DESIGN SHEET"},
        {"landscape", "TEST PIECE"},
        {"design", "Design Data"},
        {"yarn", "Composition Data"},
        {"simulation", "SIMULATED"},
        {"image", "FABRIC NAME"},
        {"cost", "MARGIN"},
        {"mmrack", "< Layer 1 >"},
    };
    for (const Case& c : cases) {
        const fs::path pdf = dir / (std::string(c.style) + ".pdf");
        const Outcome o = run({"sheet", example("locknit.trc"), "--style", c.style, "-o", pdf.string()});
        ASSERT_EQ(o.code, 0) << c.style << ": " << o.err;
        // The %PDF- header is checked for every style, even when no text can be extracted.
        EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-") << c.style;
        const std::string text = pdfText(pdf);
        if (!text.empty()) EXPECT_NE(text.find(c.expected), std::string::npos) << c.style << "\n" << text;
    }
}

TEST_F(PrintCli, SheetRefusals) {
    const fs::path pdf = dir / "x.pdf";
    // The course style is refused with code 2 and its message. A bar option of 6 and an unknown
    // style are usage errors with code 1, and none of the three may leave a PDF behind.
    Outcome o = run({"sheet", example("locknit.trc"), "--style", "course", "-o", pdf.string()});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("Set EL mode to print."), std::string::npos);
    o = run({"sheet", example("locknit.trc"), "--style", "image", "--bar", "6", "-o", pdf.string()});
    EXPECT_EQ(o.code, 1);
    o = run({"sheet", example("locknit.trc"), "--style", "poster", "-o", pdf.string()});
    EXPECT_EQ(o.code, 1);
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PrintCli, ProductionFigures) {
    const Outcome o = run({"production", example("locknit.trc"), "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    // Only the presence of each key is checked, not its value.
    for (const char* key : {"\"yarnUses\"", "\"runInPerRack\"", "\"greigeWeightPerYard\"", "\"dailyYards\"",
                            "\"metaData\"", "\"cutYards\""})
        EXPECT_NE(o.out.find(key), std::string::npos) << key;
}

TEST_F(PrintCli, CostFiguresWithAZeroCapacity) {
    kentra::CostData cost;
    // A zero capacity makes K and F come out as JSON null, while the shares are still written.
    cost.capa = 0;
    cost.costValues[0] = 1000;
    const fs::path cst = dir / "zero.cst";
    ASSERT_EQ(kentra::saveCostFile(cst.string(), cost), kentra::ReadStatus::Ok);
    const Outcome o = run({"cost", example("locknit.trc"), "--cost", cst.string(), "--json"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find("\"K\": null"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\"F\": null"), std::string::npos);
    EXPECT_NE(o.out.find("\"shares\""), std::string::npos);
    // Without a cost file, K is 0 rather than null.
    const Outcome plain = run({"cost", example("locknit.trc"), "--json"});
    ASSERT_EQ(plain.code, 0);
    EXPECT_NE(plain.out.find("\"K\": 0"), std::string::npos) << plain.out;
    // A cost file that does not exist gives code 2.
    EXPECT_EQ(run({"cost", example("locknit.trc"), "--cost", (dir / "missing.cst").string(), "--json"}).code,
              2);
}

// Korean texts (kept in the design and cost files' code page) come out of the JSON and the
// printed PDF as UTF-8.
TEST_F(PrintCli, KoreanTextsReachJsonAndPdfAsUtf8) {
    kentra::CostData cost;
    // The names are given as UTF-8 and stored in the files' code page, so the CLI has to convert
    // them back on output.
    cost.setCostName(0, kentra::CodePageText::fromUtf8("인건비"));
    cost.costValues[0] = 1000;
    const fs::path cst = dir / "korean.cst";
    ASSERT_EQ(kentra::saveCostFile(cst.string(), cost), kentra::ReadStatus::Ok);
    kentra::Document doc;
    ASSERT_TRUE(kentra::openDesign(example("locknit.trc"), doc, kentra::MachineDefaults{}).ok());
    doc.velLayer->yarns[0].name = kentra::CodePageText::fromUtf8("나일론");
    doc.velLayer->yarns[0].maker = kentra::CodePageText::fromUtf8("서울 섬유");
    const fs::path trc = dir / "korean.trc";
    // The changed yarn names reach the CLI only through this saved copy of the design.
    ASSERT_TRUE(kentra::saveDesign(trc.string(), doc, 2));

    const Outcome costJson = run({"cost", trc.string(), "--cost", cst.string(), "--json"});
    ASSERT_EQ(costJson.code, 0) << costJson.err;
    // The whole output is first checked for valid UTF-8, then each name is searched for as UTF-8
    // text.
    EXPECT_TRUE(kentra::isValidUtf8(costJson.out));
    EXPECT_NE(costJson.out.find("\"name\": \"인건비\""), std::string::npos) << costJson.out;
    EXPECT_NE(costJson.out.find("\"name\": \"나일론\""), std::string::npos) << costJson.out;
    const Outcome info = run({"info", trc.string(), "--json"});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_TRUE(kentra::isValidUtf8(info.out));
    EXPECT_NE(info.out.find("서울 섬유"), std::string::npos);

    const fs::path pdf = dir / "yarn.pdf";
    const Outcome sheet = run({"sheet", trc.string(), "--style", "yarn", "-o", pdf.string()});
    ASSERT_EQ(sheet.code, 0) << sheet.err;
    const std::string text = pdfText(pdf);
    // Without pdftotext, only the sheet's exit code is checked.
    if (!text.empty()) {
        EXPECT_NE(text.find("나일론"), std::string::npos) << text;
        EXPECT_NE(text.find("서울 섬유"), std::string::npos) << text;
    }
}

} // namespace
