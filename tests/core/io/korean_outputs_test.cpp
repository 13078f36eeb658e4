// Texts a Korean design keeps in its code page reach every output as UTF-8: the design's JSON,
// the cost figures' JSON, the upload XML, the design text and the printed sheets.
#include "core/design_text/design_text.h"
#include "core/document/document.h"
#include "core/document/document_json.h"
#include "core/io/codepage.h"
#include "core/io/json_writer.h"
#include "core/printing/sheet_builders.h"
#include "core/printing/sheet_texts.h"
#include "core/production/composition.h"
#include "core/production/cost_sheet.h"
#include "core/upload/design_upload.h"

#include "support/test_paths.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

struct Korean {
    const char* utf8;
    CodePageText text() const { return CodePageText::fromUtf8(utf8); }
};

// "Nylon yarn", "labour cost", "Seoul textile", "full threading", "sample fabric", "spring run"
// and "knitting" in Korean.
const Korean kYarn{"나일론 원사"};
const Korean kCost{"인건비"};
const Korean kMaker{"서울 섬유"};
const Korean kInOut{"전체 실 걸기"};
const Korean kFabric{"견본 원단"};
const Korean kNote{"봄 생산"};
const Korean kDepartment{"편직부"};

Document koreanDesign() {
    Document doc;
    doc.startUp(MachineDefaults{});
    doc.mainData.fileName = "/tmp/korean.trc";
    Yarn& y = doc.velLayer->yarns[0];
    y.name = kYarn.text();
    y.maker = kMaker.text();
    doc.cost.setCostName(0, kCost.text());
    doc.guideBarData.inOutDescription[0] = kInOut.text();
    doc.mainData.fabricCode = kFabric.text();
    doc.mainData.note = kNote.text();
    doc.metaData.department = kDepartment.text();
    doc.metaData.machineName = kMaker.text();
    for (Vel& bar : doc.velLayer->bars) bar.threading = {WaleState{0, 1, 1, 0}};
    refreshYarnUses(doc);
    for (YarnUse& u : doc.velLayer->yarnUses) u.totalEnds = 100;
    prepareDocumentForPrint(doc);
    return doc;
}

std::string printedText(const Document& doc, PrintData data) {
    PrintTables tables;
    tables.load(test::dataDir(), "English");
    PrintChoice choice;
    choice.style = PrintStyle::Standard;
    choice.data = data;
    const PrintBuild b = buildPrintout(doc, choice, tables, PrintSources{});
    EXPECT_EQ(b.status, PrintStatus::Ok);
    return b.printout.allText();
}

} // namespace

TEST(KoreanOutputs, CodePageTextsReachEveryOutputAsUtf8) {
    const Document doc = koreanDesign();
    ASSERT_FALSE(isValidUtf8(kYarn.text().bytes()));

    JsonWriter info;
    documentToJson(doc, 102, info);
    JsonWriter cost;
    costSheetToJson(computeCostSheet(doc), doc.cost, cost);
    std::string xml;
    ASSERT_EQ(buildUploadSummary(doc, "seoul", {}, xml), UploadResult::Ok);
    const std::string designText = exportDesignText(doc, BarNaming::Layer, "seoul").text;
    PrintTables tables;
    tables.load(test::dataDir(), "English");

    const struct {
        const char* output;
        std::string text;
        std::vector<Korean> shown;
    } outputs[] = {
        {"info JSON", info.str(), {kYarn, kMaker, kCost, kInOut, kFabric, kNote, kDepartment}},
        {"cost JSON", cost.str(), {kYarn, kCost}},
        {"upload XML", xml, {kYarn, kMaker, kInOut, kFabric}},
        {"design text", designText, {kYarn, kMaker, kCost, kInOut, kFabric, kNote, kDepartment}},
        {"simple sheet",
         buildSimpleSheet(doc, ChainSteps::Two, tables, {}).allText(),
         {kInOut, kFabric, kDepartment}},
        {"yarn sheet", printedText(doc, PrintData::Yarn), {kYarn, kMaker, kFabric}},
        {"cost sheet", printedText(doc, PrintData::Cost), {kYarn, kCost, kFabric, kDepartment}},
        {"landscape sheet", buildLandscapeSheet(doc, ChainSteps::Two, tables).allText(), {kMaker, kInOut}},
    };
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.output);
        EXPECT_TRUE(isValidUtf8(o.text));
        for (const Korean& k : o.shown) EXPECT_NE(o.text.find(k.utf8), std::string::npos) << k.utf8;
    }
}

// A code-page text keeps its exact bytes, reads out as UTF-8, and a typed text the code page
// cannot hold is marked rather than dropped.
TEST(KoreanOutputs, CodePageTextKeepsBytesAndCutsWholeCharacters) {
    const CodePageText cost = kCost.text();
    EXPECT_EQ(cost.bytes(), "\xC0\xCE\xB0\xC7\xBA\xF1");
    EXPECT_EQ(cost.utf8(), kCost.utf8);
    EXPECT_EQ(CodePageText::fromBytes(cost.bytes()), cost);
    EXPECT_EQ(CodePageText::fromUtf8("a\xF0\x9F\x98\x80z").bytes(), "a?z");
    // A cut never leaves half of a double-byte character.
    EXPECT_EQ(cost.cut(5).bytes(), "\xC0\xCE\xB0\xC7");
    EXPECT_EQ(cost.cut(6), cost);
    EXPECT_EQ(CodePageText::fromBytes("ab\xC0").cut(3).bytes(), "ab\xC0");
}
