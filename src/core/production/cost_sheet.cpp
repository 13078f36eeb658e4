/*
 * Turns the cost inputs, the yarn table and the yarn uses into a CostSheet, then renders that
 * sheet either as printable texts or as JSON. computeCostSheet fills per-yarn rows and a chain of
 * cost steps, each feeding the next and ending at finishedPrice. shareOf divides by that finished
 * price, so shares are meaningful only on a sheet that computeCostSheet has filled. The text
 * helpers give "-" for any figure that is not finite, and the labels come from a string table by
 * fixed index.
 */
#include "core/production/cost_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/document/document.h"
#include "core/io/codepage.h"
#include "core/io/json_writer.h"
#include "core/production/composition.h"
#include "core/production/property_sheet.h"
#include "core/settings/number_format.h"
#include "core/settings/string_table.h"

namespace kentra {

namespace {

std::string limitedText(double value, int decimals) {
    return std::isfinite(value) ? numberText(value, decimals) : std::string("-");
}

} // namespace

// Material code 0 counts as poly and 3 as span; every other code falls to the nylon losses.
LossClass lossClassOf(uint8_t material) {
    if (material == 0) return LossClass::Poly;
    if (material == 3) return LossClass::Span;
    return LossClass::Nylon;
}

double knittingLossOf(const CostData& cost, LossClass c) {
    return c == LossClass::Poly ? cost.polyLoss : c == LossClass::Span ? cost.spanLoss : cost.nylonLoss;
}

double treatmentLossOf(const CostData& cost, LossClass c) {
    return c == LossClass::Poly   ? cost.polyTreatLoss
           : c == LossClass::Span ? cost.spanTreatLoss
                                  : cost.nylonTreatLoss;
}

// A finished price of 0, below 0, or NaN uses a base of 1. A finished price of 2000 and an amount
// of 500 give 25.
double CostSheet::shareOf(double amount) const {
    const double base = finishedPrice > 0 ? finishedPrice : 1.0;
    return 100 / base * amount;
}

CostSheet computeCostSheet(const CostData& cost, const std::vector<Yarn>& yarns,
                           const std::vector<YarnUse>& uses, double greigeCpc, double finishedCpc,
                           double greigeWidth, double finishedWidth, int gauge, double finishedWpi) {
    constexpr double yd = CostSheet::kYardsPerMetre;
    const double c = greigeCpc, cf = finishedCpc;
    CostSheet s;
    s.greigeGrams = totalWeightPerYard(uses);
    const double G = s.greigeGrams;
    // The greige grams are rescaled by the course density ratio cf / c and converted by the
    // yards-per-metre factor; ratio is c / cf as a percent.
    s.finishedWeight = G * yd / c * cf;
    s.greigeWeight = G * yd;
    s.ratio = c / cf * 100;
    s.greigeWidth = greigeWidth;
    s.finishedWidth = finishedWidth;
    s.greigeWales = gauge * CostSheet::kWalesPerCmPerInch;
    s.finishedWales = finishedWpi * CostSheet::kWalesPerCmPerInch;
    s.greigeCourses = c;
    s.finishedCourses = cf;

    // Rows follow the yarn table. A yarn used on several bars sums the weights and percents of all
    // its uses, and a yarn with no use gets no row.
    for (size_t i = 0; i < yarns.size(); ++i) {
        CostYarnRow row;
        bool used = false;
        for (const YarnUse& u : uses) {
            if (u.yarnIndex != int32_t(i)) continue;
            used = true;
            row.weightPerYard += u.weightPerYard;
            row.composition += u.percent;
        }
        if (!used) continue;
        const Yarn& y = yarns[i];
        const LossClass m = lossClassOf(y.material);
        row.yarnIndex = int(i);
        row.name = y.name;
        row.netWeight = G * yd / c * cf * row.composition / 100;
        row.knittingLoss = knittingLossOf(cost, m);
        row.treatmentLoss = treatmentLossOf(cost, m);
        row.price = y.costPerKg;
        // Where yd / c × cf comes to 1: 100 g at 5000 per kg is 500, a 2 % knitting loss makes it
        // 510, and a 0 % treatment loss leaves 510.
        row.amount = (1 + row.knittingLoss / 100) * (row.weightPerYard * yd / c * cf * y.costPerKg * 0.001) *
                     (1 + row.treatmentLoss / 100);
        row.dollars = row.amount / cost.exchangeRate;
        s.yarns.push_back(std::move(row));
    }
    // Largest share first; on equal shares the later yarn of the table first.
    auto key = [](const CostYarnRow& r) {
        // NaN shares map to minus infinity, which keeps the comparison a strict weak ordering and
        // sorts such rows last.
        return std::isnan(r.composition) ? -std::numeric_limits<double>::infinity() : r.composition;
    };
    std::stable_sort(s.yarns.begin(), s.yarns.end(), [&](const CostYarnRow& a, const CostYarnRow& b) {
        if (key(a) != key(b)) return key(a) > key(b);
        return a.yarnIndex > b.yarnIndex;
    });

    for (const CostYarnRow& r : s.yarns) s.yarnCost += r.amount;
    double monthly = 0;
    for (int n = 0; n < CostData::kCostValues; ++n) {
        // Each monthly item is spread over capacity, working days and machines: 235000 with capa
        // 1, 23.5 days and 1 machine gives 10000.
        s.items[size_t(n)] = cost.costValues[size_t(n)] / cost.capa / cost.workDays / cost.machineCount;
        monthly += cost.costValues[size_t(n)];
    }
    s.knittingFee = monthly / cost.capa / cost.workDays / cost.machineCount;
    const double KY = s.knittingFee + s.yarnCost;
    // Each step builds on the last. With K + Y = 1000, rawLoss 3 and rawMargin 5, the loss is 30,
    // the greige cost 1030, the margin 51.5 and the greige price 1081.5.
    s.knittingLoss = KY * cost.rawLoss / 100;
    s.greigeCost = (1 + cost.rawLoss / 100) * KY;
    s.greigeMargin = (1 + cost.rawLoss / 100) * KY * cost.rawMargin / 100;
    s.greigePrice = (1 + cost.rawLoss / 100) * KY * (1 + cost.rawMargin / 100);
    // Finishing repeats the pattern on the greige price plus treatCost. With 1081.5 and a
    // treatCost of 100, RT is 1181.5; a 3 % loss adds 35.445 for a finished cost of 1216.945, and
    // a 5 % margin of 60.84725 makes the finished price 1277.79225.
    const double RT = s.greigePrice + cost.treatCost;
    s.finishingFee = cost.treatCost;
    s.finishingLoss = RT * cost.treatLoss / 100;
    s.finishingCost = RT * cost.treatLoss / 100 + cost.treatCost;
    s.finishedCost = (1 + cost.treatLoss / 100) * RT;
    s.finishedMargin = (1 + cost.treatLoss / 100) * RT * cost.treatMargin / 100;
    s.finishedPrice = (1 + cost.treatLoss / 100) * RT * (1 + cost.treatMargin / 100);
    return s;
}

CostSheet computeCostSheet(const Document& doc) {
    const MainData& m = doc.mainData;
    const SimulationData& sim = doc.simulationData;
    return computeCostSheet(doc.cost, doc.velLayer->yarns, doc.velLayer->yarnUses, m.cpc, sim.fabricCpc,
                            m.width, sim.fabricWidth, m.gauge, sim.fabricWpi);
}

std::string groupedNumberText(double value, int decimals) {
    if (!std::isfinite(value)) return "-";
    decimals = std::clamp(decimals, 0, 9);
    // The first call with a null buffer only measures the length, so the second call fits exactly.
    // The absolute value is formatted and the sign is added afterwards.
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals, std::fabs(value));
    if (n <= 0) return "-";
    std::vector<char> buf(size_t(n) + 1);
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, std::fabs(value));
    const std::string raw(buf.data(), size_t(n));
    bool negative = std::signbit(value);
    // A value that rounds to zero shows no sign.
    if (raw.find_first_not_of("0.") == std::string::npos) negative = false;
    const size_t point = raw.find('.');
    const size_t intLen = point == std::string::npos ? raw.size() : point;
    std::string out;
    for (size_t i = 0; i < intLen; ++i) {
        // A comma goes before each digit whose distance from the point is a multiple of three, so
        // 1234567.89 becomes "1,234,567.89".
        if (i && (intLen - i) % 3 == 0) out += ',';
        out += raw[i];
    }
    out += raw.substr(intLen);
    if (negative) out.insert(out.begin(), '-');
    return out;
}

std::string shortestNumberText(double value) {
    if (!std::isfinite(value)) return "-";
    char buf[64];
    // Negative zero prints as "0". The %g form drops trailing zeros, so 23.5 prints "23.5" and
    // 1200 prints "1200".
    std::snprintf(buf, sizeof buf, "%.15g", value == 0 ? 0.0 : value);
    return buf;
}

std::string percentText(double share) {
    // Halves round upward: 12.5 gives "13%" and -12.5 gives "-12%". The 1e15 bound keeps the long
    // long conversion in range.
    const double r = std::floor(share + 0.5);
    if (!std::isfinite(r) || std::fabs(r) > 1e15) return "-";
    return std::to_string(static_cast<long long>(r)) + "%";
}

CostSheetTexts costSheetTexts(const CostSheet& s, const Document& doc, const TStringTable& table,
                              const std::string& today) {
    const CostData& cost = doc.cost;
    auto label = [&](int i) { return table.text(i); };
    CostSheetTexts t;
    t.title = label(0);
    t.exchangeRate = label(1) + " " + shortestNumberText(cost.exchangeRate);
    if (!doc.metaData.weavingDate.empty())
        t.weavingDate = std::string("(") + doc.metaData.weavingDate.utf8() + ")";
    t.department = label(2) + " " + doc.metaData.department.utf8();
    t.date = "Date : " + today;
    t.code = label(4) + " " + doc.mainData.fabricCode.utf8();
    t.name = label(5) + " " + designTextUtf8(fabricNameOf(doc.mainData.fileName));
    t.company = doc.metaData.department.utf8();

    // Comparison labels take table entries 6..14, yarn headers 15..22, and cost lines entries from
    // 23 up to 45; the two margin lines use the fixed margin text in place of a table entry.
    for (int i = 0; i < 9; ++i) t.comparisonLabels[size_t(i)] = label(6 + i);
    t.comparisonValues = {
        groupedNumberText(s.finishedWeight, 2) + " g/m", groupedNumberText(s.ratio, 1) + " %",
        groupedNumberText(s.greigeWeight, 2) + " g/m",   limitedText(s.greigeWidth, 2) + "\"",
        limitedText(s.finishedWidth, 2) + "\"",          limitedText(s.greigeWales, 2) + " W/cm",
        limitedText(s.finishedWales, 2) + " W/cm",       limitedText(s.greigeCourses, 2) + " C/cm",
        limitedText(s.finishedCourses, 2) + " C/cm",
    };
    for (int i = 0; i < 8; ++i) t.yarnHeaders[size_t(i)] = label(15 + i);
    for (const CostYarnRow& r : s.yarns) {
        t.yarnRows.push_back({r.name.utf8(), groupedNumberText(r.composition, 2),
                              groupedNumberText(r.netWeight, 2), shortestNumberText(r.knittingLoss),
                              shortestNumberText(r.treatmentLoss), groupedNumberText(r.price, 2),
                              groupedNumberText(r.amount, 3), groupedNumberText(r.dollars, 4)});
    }
    t.shareHeader = label(44);
    t.localHeader = label(45);

    // Each cost line shows the amount with 3 decimals, its dollar value with 4, and its whole
    // percent of the finished price; beside fills an optional second column.
    auto line = [&](std::string text, double amount, std::string beside = {}) {
        t.costRows.push_back({std::move(text), std::move(beside), groupedNumberText(amount, 3),
                              groupedNumberText(amount / cost.exchangeRate, 4),
                              percentText(s.shareOf(amount))});
    };
    const std::string margin = "MARGIN     ";
    line(label(23), s.yarnCost);
    line(label(24), s.knittingFee,
         "( " + shortestNumberText(cost.capa) + " CAPA )  " + label(25) + " " +
             shortestNumberText(cost.machineCount) + "\n" + label(26) + " " +
             groupedNumberText(cost.cmtPerMachine, 0));
    // Only the seven valued items are listed, each numbered from 1 with its monthly amount beside
    // it.
    for (int n = 0; n < CostData::kCostValues; ++n)
        line(std::string("(") + std::to_string(n + 1) + ") " + cost.costName(n).utf8(), s.items[size_t(n)],
             groupedNumberText(cost.costValues[size_t(n)], 0));
    line(label(34) + " " + shortestNumberText(cost.rawLoss) + "%", s.knittingLoss);
    line(label(35), s.greigeCost);
    line(margin + shortestNumberText(cost.rawMargin) + "%", s.greigeMargin);
    line(label(37), s.greigePrice);
    line(label(38), s.finishingFee);
    line(label(39) + " " + shortestNumberText(cost.treatLoss) + "%", s.finishingLoss);
    line(label(40), s.finishingCost);
    line(label(41), s.finishedCost);
    line(margin + shortestNumberText(cost.treatMargin) + "%", s.finishedMargin);
    line(label(43), s.finishedPrice);
    return t;
}

bool parseCurrencyEntry(const std::string& text, double& value) {
    std::string plain;
    // All commas are dropped before parsing, so "1,234.5" is passed on as "1234.5".
    for (char ch : text)
        if (ch != ',') plain += ch;
    return parseFloatEntry(plain, value);
}

namespace {

// A whole percent of the sheet's figure, or null where the share has no finite value.
void wholeShare(JsonWriter& j, const CostSheet& s, double amount) {
    // Rounds the same way as percentText but writes a JSON number, or null when the rounded share
    // is not finite or is too large for long long.
    const double r = std::floor(s.shareOf(amount) + 0.5);
    if (std::isfinite(r) && std::fabs(r) < 1e15)
        j.value(static_cast<long long>(r));
    else
        j.null();
}

} // namespace

void costSheetToJson(const CostSheet& s, const CostData& c, JsonWriter& j) {
    // The writer gives null for a figure that is not finite.
    auto number = [&](const char* key, double v) { j.key(key).value(v); };
    j.beginObject();
    number("finishedWeight", s.finishedWeight);
    number("greigeWeight", s.greigeWeight);
    number("ratio", s.ratio);
    j.key("yarns").beginArray();
    for (const CostYarnRow& r : s.yarns) {
        j.beginObject();
        j.field("yarnIndex", r.yarnIndex);
        j.field("name", r.name.utf8());
        number("composition", r.composition);
        number("netWeight", r.netWeight);
        number("knitLoss", r.knittingLoss);
        number("treatLoss", r.treatmentLoss);
        number("price", r.price);
        number("amount", r.amount);
        number("amountUsd", r.dollars);
        j.endObject();
    }
    j.endArray();
    number("Y", s.yarnCost);
    j.key("items").beginArray();
    for (int n = 0; n < CostData::kCostValues; ++n) {
        j.beginObject();
        j.field("name", c.costName(n).utf8());
        number("monthly", c.costValues[size_t(n)]);
        number("share", s.items[size_t(n)]);
        j.endObject();
    }
    j.endArray();
    // The same step list feeds both the figures and the shares object, so both carry identical
    // keys in the same order.
    const std::pair<const char*, double> steps[] = {
        {"K", s.knittingFee},
        {"knitLoss", s.knittingLoss},
        {"greigeCost", s.greigeCost},
        {"greigeMargin", s.greigeMargin},
        {"R", s.greigePrice},
        {"treatCost", s.finishingFee},
        {"treatLossAmount", s.finishingLoss},
        {"finishingCost", s.finishingCost},
        {"finishedCost", s.finishedCost},
        {"finishedMargin", s.finishedMargin},
        {"F", s.finishedPrice},
    };
    for (const auto& [name, v] : steps) number(name, v);
    j.key("shares").beginObject();
    j.key("Y");
    wholeShare(j, s, s.yarnCost);
    j.key("items").beginArray();
    for (int n = 0; n < CostData::kCostValues; ++n) wholeShare(j, s, s.items[size_t(n)]);
    j.endArray();
    for (const auto& [name, v] : steps) {
        j.key(name);
        wholeShare(j, s, v);
    }
    j.endObject();
    j.endObject();
}

} // namespace kentra
