/*
 * Tests computeCostSheet, which combines cost settings, yarns and yarn uses into per-yarn rows and
 * a cost chain. The chain runs from yarn cost through knitting fee and loss, greige margin and
 * finishing to the finished price. Also tested are the number formatting helpers and
 * costSheetTexts, which fills printable texts from a loaded string table. sheetOf passes a fixed
 * set of six figures, so the tests vary only the cost data, yarns and uses.
 */
#include "core/document/document.h"
#include "core/production/cost_sheet.h"
#include "core/settings/string_table.h"

#include <gtest/gtest.h>

#include "support/test_paths.h"
#include <cmath>

using namespace kentra;

namespace {

Yarn yarn(const char* name, uint8_t material, double price) {
    Yarn y = createDefaultYarn();
    y.name = CodePageText::fromBytes(name);
    y.material = material;
    y.costPerKg = price;
    return y;
}

// Only weight per yard and percent are set; the sheet tests need no ends or run-in.
YarnUse use(int yarnIndex, int bar, double grams, double percent) {
    YarnUse u;
    u.yarnIndex = yarnIndex;
    u.barIndex = bar;
    u.weightPerYard = grams;
    u.percent = percent;
    return u;
}

CostSheet sheetOf(const CostData& cost, const std::vector<Yarn>& yarns, const std::vector<YarnUse>& uses) {
    return computeCostSheet(cost, yarns, uses, 20, 20, 105, 54, 28, 28);
}

} // namespace

TEST(CostSheet, OneYarnWithDefaults) {
    const CostSheet s = sheetOf(CostData{}, {yarn("Poly", 0, 3000)}, {use(0, 0, 150, 100)});
    ASSERT_EQ(s.yarns.size(), 1u);
    // 150 g per yard is 150 / 0.9144 = 164.042 g per metre.
    EXPECT_NEAR(s.yarns[0].netWeight, 164.042, 1e-3);
    EXPECT_NEAR(s.yarns[0].amount, 501.969, 1e-3); // 1.02 × 164.042 × 3 × 1.00
    // Dollars are the local amount divided by the default exchange rate of 1200.
    EXPECT_NEAR(s.yarns[0].dollars, 501.969 / 1200, 1e-6);
    // Default CostData has no monthly costs, so the knitting fee is 0.
    EXPECT_EQ(s.knittingFee, 0);
    EXPECT_NEAR(s.greigePrice, 542.879, 1e-3); // 1.03 × 501.969 × 1.05
    EXPECT_NEAR(s.finishedPrice, 587.124, 1e-3);
    // Yarn cost 501.969 / 587.124 is 85.5 % of the finished price, which shows as "85%".
    EXPECT_EQ(percentText(s.shareOf(s.yarnCost)), "85%");
    EXPECT_EQ(percentText(s.shareOf(s.finishedPrice)), "100%");
    EXPECT_NEAR(s.finishedWeight, 164.042, 1e-3);
    EXPECT_NEAR(s.ratio, 100, 1e-12);
    EXPECT_NEAR(s.greigeWales, 11.02, 1e-2);
    // Each step of the chain against the one before it.
    const double KY = s.yarnCost + s.knittingFee;
    EXPECT_NEAR(s.greigeCost, KY + s.knittingLoss, 1e-9);
    EXPECT_NEAR(s.greigePrice, s.greigeCost + s.greigeMargin, 1e-9);
    EXPECT_NEAR(s.finishedCost, s.greigePrice + s.finishingCost, 1e-9);
    EXPECT_NEAR(s.finishedPrice, s.finishedCost + s.finishedMargin, 1e-9);
}

TEST(CostSheet, LossClassesAndMonthlyItems) {
    struct Case {
        uint8_t material;
        LossClass expected;
    } cases[] = {{0, LossClass::Poly}, {1, LossClass::Nylon}, {2, LossClass::Nylon},
                 {3, LossClass::Span}, {4, LossClass::Nylon}, {5, LossClass::Nylon}};
    // Material codes 0 to 5 fall into three loss classes, with code 3 alone mapped to Span.
    for (const Case& c : cases) EXPECT_EQ(lossClassOf(c.material), c.expected) << int(c.material);

    CostData cost;
    cost.spanLoss = 10;
    cost.spanTreatLoss = 20;
    cost.treatCost = 50;
    cost.capa = 1000;
    cost.workDays = 25;
    cost.machineCount = 2;
    // Each monthly item is divided by capa × workDays × machineCount = 1000 × 25 × 2 = 50000.
    cost.costValues[0] = 1000000;
    cost.costValues[6] = 500000;
    const CostSheet s =
        sheetOf(cost, {yarn("Span", 3, 10000)}, {use(0, 0, 9.144 / CostSheet::kYardsPerMetre, 100)});
    // 9.144 / yd g per yard is 9.144 g per metre: 1.1 × 9.144 × 10 × 1.2.
    EXPECT_NEAR(s.yarns[0].amount, 1.1 * 9.144 * 10 * 1.2, 1e-9);
    // 1000000 / 50000 = 20 and 500000 / 50000 = 10; the knitting fee is their sum, 30.
    EXPECT_DOUBLE_EQ(s.items[0], 20);
    EXPECT_DOUBLE_EQ(s.items[6], 10);
    EXPECT_DOUBLE_EQ(s.knittingFee, 30);
    EXPECT_DOUBLE_EQ(s.finishingFee, 50);
    // Finishing loss is 3 % of the greige price plus the treat cost of 50.
    EXPECT_NEAR(s.finishingLoss, (s.greigePrice + 50) * 0.03, 1e-9);
}

TEST(CostSheet, YarnRowsOrderedByShare) {
    // Yarn 3 has no use, so it gets no row.
    std::vector<Yarn> yarns{yarn("A", 0, 1), yarn("", 1, 2), yarn("C", 0, 3), yarn("unused", 0, 4)};
    // B's two uses add up to 50 %; A and C tie at 25 %, so C (later in the table) comes first.
    const CostSheet s = sheetOf(CostData{}, yarns,
                                {use(0, 0, 10, 25), use(1, 0, 10, 25), use(2, 1, 10, 25), use(1, 1, 10, 25)});
    ASSERT_EQ(s.yarns.size(), 3u);
    EXPECT_EQ(s.yarns[0].yarnIndex, 1);
    EXPECT_EQ(s.yarns[0].name.bytes(), "");
    EXPECT_DOUBLE_EQ(s.yarns[0].composition, 50);
    // B's two uses of 10 g per yard add up to 20.
    EXPECT_DOUBLE_EQ(s.yarns[0].weightPerYard, 20);
    EXPECT_GT(s.yarns[0].amount, 0);
    EXPECT_EQ(s.yarns[1].yarnIndex, 2);
    EXPECT_EQ(s.yarns[2].yarnIndex, 0);
}

TEST(CostSheet, NumberTexts) {
    struct Case {
        double v;
        int d;
        const char* text;
    } cases[] = {
        {1234567.891, 2, "1,234,567.89"},
        {-1234.5, 3, "-1,234.500"},
        {999.9996, 3, "1,000.000"},
        {-0.0004, 3, "0.000"},
        {12, 0, "12"},
        {123456, 0, "123,456"},
        {NAN, 2, "-"},
        {INFINITY, 4, "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(groupedNumberText(c.v, c.d), c.text) << c.v;
    EXPECT_EQ(shortestNumberText(1200), "1200");
    EXPECT_EQ(shortestNumberText(23.5), "23.5");
    EXPECT_EQ(shortestNumberText(0.1), "0.1");
    // Half rounds up, so 84.5 gives 85 and 84.49 gives 84.
    EXPECT_EQ(percentText(84.5), "85%");
    EXPECT_EQ(percentText(84.49), "84%");
    EXPECT_EQ(percentText(NAN), "-");
    double v = 0;
    // Group commas are accepted, while trailing letters make the entry fail.
    EXPECT_TRUE(parseCurrencyEntry("1,234.50", v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
    EXPECT_FALSE(parseCurrencyEntry("12x", v));
}

TEST(CostSheet, ZeroDivisorsShowADash) {
    CostData cost;
    // capa 0, an exchange rate of 0 and cpc 0 each put a zero divisor into some figure of the
    // sheet.
    cost.capa = 0;
    cost.costValues[0] = 100;
    cost.exchangeRate = 0;
    Document doc;
    doc.startUp(MachineDefaults{});
    doc.cost = cost;
    doc.mainData.cpc = 0;
    doc.velLayer->yarnUses = {use(0, 0, 150, 100)};
    const CostSheet s = computeCostSheet(doc);
    TStringTable table;
    table.load(kentra::test::dataDir(), "English", "Print_cost");
    const CostSheetTexts t = costSheetTexts(s, doc, table, "2024.01.31");
    EXPECT_EQ(t.comparisonValues[0], "- g/m");
    EXPECT_EQ(t.yarnRows[0][6], "-");
    // With an exchange rate of 0, every dollar column shows a dash instead of a non-finite number.
    for (const CostSheetLine& l : t.costRows) EXPECT_EQ(l.dollars, "-") << l.label;
    EXPECT_EQ(t.costRows[0].share, "-");
    EXPECT_EQ(t.costRows[18].share, "-");
}

TEST(CostSheet, Texts) {
    Document doc;
    doc.startUp(MachineDefaults{});
    doc.mainData.fileName = "/designs/net01.trc";
    doc.mainData.fabricCode = CodePageText::fromBytes("K-77");
    // The department is stored as code-page bytes, and the text below expects it converted to
    // UTF-8.
    doc.metaData.department = CodePageText::fromBytes("\xc6\xed\xc1\xf7"); // CP949 bytes
    doc.cost.setCostName(0, CodePageText::fromBytes("Labour"));
    doc.cost.costValues[0] = 23500;
    doc.cost.capa = 500;
    doc.velLayer->yarns[0] = yarn("Poly", 0, 3000);
    doc.velLayer->yarnUses = {use(0, 0, 150, 100)};
    TStringTable table;
    ASSERT_TRUE(table.load(kentra::test::dataDir(), "English", "Print_cost"));
    const CostSheetTexts t = costSheetTexts(computeCostSheet(doc), doc, table, "2024.01.31");
    EXPECT_EQ(t.title, table.text(0));
    EXPECT_EQ(t.exchangeRate, table.text(1) + " 1200");
    EXPECT_EQ(t.weavingDate, "");
    EXPECT_EQ(t.department, table.text(2) + " \xed\x8e\xb8\xec\xa7\x81");
    EXPECT_EQ(t.date, "Date : 2024.01.31");
    EXPECT_EQ(t.code, table.text(4) + " K-77");
    // The name comes from the file path as in fabricNameOf, so "/designs/net01.trc" becomes NET01.
    EXPECT_EQ(t.name, table.text(5) + " NET01");
    EXPECT_EQ(t.comparisonValues[3], "105\"");
    EXPECT_EQ(t.comparisonValues[5], "11.02 W/cm");
    EXPECT_EQ(t.comparisonValues[1], "100.0 %");
    ASSERT_EQ(t.yarnRows.size(), 1u);
    EXPECT_EQ(t.yarnRows[0][0], "Poly");
    EXPECT_EQ(t.yarnRows[0][1], "100.00");
    EXPECT_EQ(t.yarnRows[0][3], "2");
    EXPECT_EQ(t.yarnRows[0][5], "3,000.00");
    ASSERT_EQ(t.costRows.size(), 19u);
    EXPECT_EQ(t.costRows[1].beside, "( 500 CAPA )  " + table.text(25) + " 1\n" + table.text(26) + " 0");
    EXPECT_EQ(t.costRows[2].label, "(1) Labour");
    EXPECT_EQ(t.costRows[2].beside, "23,500");
    EXPECT_EQ(t.costRows[2].local, "2.000"); // 23500 / 500 / 23.5 / 1
    EXPECT_EQ(t.costRows[3].label, "(2) ");
    // 3 % is the default loss carried into this label.
    EXPECT_EQ(t.costRows[9].label, table.text(34) + " 3%");
    EXPECT_EQ(t.costRows[11].label, "MARGIN     5%");
    EXPECT_EQ(t.costRows[18].share, "100%");
    // Preparing twice gives the same texts.
    EXPECT_EQ(costSheetTexts(computeCostSheet(doc), doc, table, "2024.01.31").costRows[9].label,
              t.costRows[9].label);
}
