// Texts a Korean design keeps in its code page reach every output as UTF-8: the JSON of the
// design, the upload XML, the printed sheets' texts and the design text.
#include "core/design_text/design_text.h"
#include "core/document/document.h"
#include "core/document/document_json.h"
#include "core/io/codepage.h"
#include "core/io/json_writer.h"
#include "core/printing/sheet_texts.h"
#include "core/production/composition.h"
#include "core/production/cost_sheet.h"
#include "core/settings/string_table.h"
#include "core/upload/design_upload.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

struct Korean {
    const char* utf8;
    std::string bytes() const { return utf8ToCodepage(utf8, "CP949"); }
};

// "Nylon", "labour cost", "Seoul textile" and "threading" in Korean.
const Korean kYarn{"나일론 원사"};
const Korean kCost{"인건비"};
const Korean kMaker{"서울 섬유"};
const Korean kInOut{"전체 실 걸기"};

Document koreanDesign() {
    Document doc;
    doc.startUp(MachineDefaults{});
    Yarn& y = doc.velLayer->yarns[0];
    y.name = kYarn.bytes();
    y.maker = kMaker.bytes();
    y.code = kMaker.bytes();
    doc.cost.setCostName(0, CodePageText::fromBytes(kCost.bytes()));
    doc.guideBarData.inOutDescription[0] = kInOut.bytes();
    doc.mainData.fabricCode = kMaker.bytes();
    for (Vel& bar : doc.velLayer->bars) bar.threading = {WaleState{0, 1, 1, 0}};
    refreshYarnUses(doc);
    for (YarnUse& u : doc.velLayer->yarnUses) u.totalEnds = 100;
    refreshYarnUses(doc);
    return doc;
}

void expectUtf8With(const std::string& out, std::initializer_list<Korean> texts) {
    EXPECT_TRUE(isValidUtf8(out));
    for (const Korean& k : texts) EXPECT_NE(out.find(k.utf8), std::string::npos) << k.utf8;
}

} // namespace

TEST(KoreanOutputs, CodePageTextsReachEveryOutputAsUtf8) {
    const Document doc = koreanDesign();
    ASSERT_NE(kYarn.bytes(), kYarn.utf8);
    ASSERT_FALSE(isValidUtf8(kYarn.bytes()));
    {
        SCOPED_TRACE("design JSON");
        JsonWriter j;
        documentToJson(doc, 102, j);
        expectUtf8With(j.str(), {kYarn, kMaker, kCost, kInOut});
    }
    {
        SCOPED_TRACE("upload XML");
        std::string xml;
        ASSERT_EQ(buildUploadSummary(doc, "seoul", {}, xml), UploadResult::Ok);
        expectUtf8With(xml, {kYarn, kMaker, kInOut});
    }
    {
        SCOPED_TRACE("printed texts");
        const CostSheetTexts t = costSheetTexts(computeCostSheet(doc), doc, TStringTable{}, "2026.12.14");
        std::string all = t.code;
        for (const auto& row : t.yarnRows) all += row[0];
        for (const CostSheetLine& l : t.costRows) all += l.label;
        all += arrangementText(doc, 0, false);
        expectUtf8With(all, {kYarn, kMaker, kCost, kInOut});
    }
    {
        SCOPED_TRACE("design text");
        expectUtf8With(exportDesignText(doc, BarNaming::Layer, "seoul").text, {kYarn, kMaker, kCost, kInOut});
    }
    // A cost item name is a code-page text: it reads out as UTF-8 and keeps its bytes.
    EXPECT_EQ(doc.cost.costName(0).utf8(), kCost.utf8);
    EXPECT_EQ(doc.cost.costName(0).bytes(), kCost.bytes());
    EXPECT_EQ(CodePageText::fromUtf8(kCost.utf8), doc.cost.costName(0));
}
