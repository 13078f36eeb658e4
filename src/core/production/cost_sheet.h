#pragma once
// The cost sheet: estimated cost and selling price of the greige and the finished fabric per
// metre, from the cost record, the yarn table and the composition figures, and its texts.
#include <array>
#include <string>
#include <vector>

#include "core/production/cost.h"
#include "core/yarn/yarn.h"

namespace kentra {

struct Document;
class JsonWriter;
class TStringTable;

// Which losses a yarn takes: P the poly losses, SPANDEX the span losses, every other the nylon.
enum class LossClass { Poly, Span, Nylon };
LossClass lossClassOf(uint8_t material);
double knittingLossOf(const CostData& cost, LossClass c);
double treatmentLossOf(const CostData& cost, LossClass c);

struct CostYarnRow {
    int yarnIndex = 0;
    CodePageText name;        // the yarn's name, empty when it has none
    double composition = 0;   // Py, percent of the fabric weight
    double weightPerYard = 0; // Gy
    double netWeight = 0;     // g per metre of finished fabric
    double knittingLoss = 0;  // percent
    double treatmentLoss = 0; // percent
    double price = 0;         // per kg
    double amount = 0;        // Ay, local currency per metre
    double dollars = 0;
};

// Every figure is plain IEEE arithmetic: a zero divisor gives an infinite or undefined figure,
// which the texts show as "-".
struct CostSheet {
    static constexpr double kYardsPerMetre = 1.0936132983377078;
    static constexpr double kWalesPerCmPerInch = 0.3937007874;

    double greigeGrams = 0; // G, g per yard of greige fabric
    double finishedWeight = 0, greigeWeight = 0, ratio = 0;
    double greigeWidth = 0, finishedWidth = 0;
    double greigeWales = 0, finishedWales = 0;
    double greigeCourses = 0, finishedCourses = 0;

    std::vector<CostYarnRow> yarns; // largest share first

    double yarnCost = 0;                               // Y
    std::array<double, CostData::kCostValues> items{}; // vn
    double knittingFee = 0;                            // K
    double knittingLoss = 0;
    double greigeCost = 0;
    double greigeMargin = 0;
    double greigePrice = 0; // R
    double finishingFee = 0;
    double finishingLoss = 0;
    double finishingCost = 0;
    double finishedCost = 0;
    double finishedMargin = 0;
    double finishedPrice = 0; // F

    // Share of the finished price in percent; F not above 0 counts as 1.
    double shareOf(double amount) const;
};

// The uses' figures are taken as they stand: refresh the composition first.
CostSheet computeCostSheet(const CostData& cost, const std::vector<Yarn>& yarns,
                           const std::vector<YarnUse>& uses, double greigeCpc, double finishedCpc,
                           double greigeWidth, double finishedWidth, int gauge, double finishedWpi);
CostSheet computeCostSheet(const Document& doc);

// Number texts of the sheet: thousands separators and exactly `decimals` decimals; "-" for a
// figure that is not finite.
std::string groupedNumberText(double value, int decimals);
// The shortest decimal text of a value (up to 15 significant digits).
std::string shortestNumberText(double value);
// A share in whole percent, rounded half up, followed by "%".
std::string percentText(double share);

struct CostSheetLine {
    std::string label;
    std::string beside;  // further texts printed beside the label, already joined; lines split by '\n'
    std::string local;   // 3 decimals
    std::string dollars; // 4 decimals
    std::string share;   // whole percent
};

// Every text of the sheet, in UTF-8 (design texts decoded from their code page).
struct CostSheetTexts {
    std::string title;
    std::string exchangeRate; // label, space, the rate
    std::string weavingDate;  // in parentheses, or empty
    std::string department;
    std::string date;
    std::string code;
    std::string name;
    std::string company;
    // Finished weight, ratio, greige weight, greige and finished width, wales, courses.
    std::array<std::string, 9> comparisonLabels;
    std::array<std::string, 9> comparisonValues;
    std::array<std::string, 8> yarnHeaders;
    std::vector<std::array<std::string, 8>> yarnRows;
    std::string shareHeader;
    std::string localHeader;             // the local currency's column: its sign ("₩") or name
    std::vector<CostSheetLine> costRows; // 19 rows in sheet order
};

// Labels come from the "Print_cost" table; today is the date text "yyyy.mm.dd".
CostSheetTexts costSheetTexts(const CostSheet& sheet, const Document& doc, const TStringTable& printCost,
                              const std::string& today);

// The figures of `kentra-cli cost --json`: the sheet's steps, its yarns and cost items (names in
// UTF-8), and their whole-percent shares.
void costSheetToJson(const CostSheet& sheet, const CostData& cost, JsonWriter& j);

// A currency entry: a number that may carry thousands separators.
bool parseCurrencyEntry(const std::string& text, double& value);

} // namespace kentra
