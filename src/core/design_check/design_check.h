#pragma once
// Design checks: knitting faults a technician would catch at the machine, found in the open
// design before it gets there. Every finding names its rule, severity and place; its message
// comes from the "DesignCheck" language section.
#include <string>
#include <vector>

namespace kentra {

struct Document;
class TStringTable;

enum class CheckRule {
    ShogRange,               // a guide position beyond the machine's shog range
    FrontBarLayIn,           // a course without overlap on the front bar
    ThreadedWithoutLapping,  // yarn on a bar that never moves
    LappingWithoutThreading, // a moving bar without a threaded guide
    YarnOutsideTable,        // threading names a yarn the table does not hold
    YarnTooCoarse,           // yarn diameter against the needle spacing
    ElTotal,                 // EL text total differs from the course count
    RunInDeviation,          // run-in far from the consumption formula
    YarnUseWithoutEnds,      // yarn use with no ends entered
};
constexpr int kCheckRuleCount = 9;

enum class CheckSeverity { Warning, Error };

// Limits of the checks; the defaults suit common tricot machines.
struct DesignCheckSettings {
    // Guide positions 0..shogRange needle spaces are within reach of the pattern drive.
    int shogRange = 16;
    // Run-in may differ this much from the formula before it is reported, in percent.
    double runInTolerancePercent = 20.0;
    // A yarn thicker than this share of the needle spacing is too coarse for the gauge.
    double coarseYarnRatio = 0.35;
};

struct CheckFinding {
    CheckRule rule = CheckRule::ShogRange;
    CheckSeverity severity = CheckSeverity::Warning;
    int bar = -1;        // bar index, -1 for none
    int course = -1;     // first course concerned (0-based), -1 for none
    int lastCourse = -1; // last course of a run of courses, as course when one
    int needle = -1;     // needle of the threading (0-based), -1 for none
    // Values for the message's %1, %2, ... in order.
    std::vector<std::string> args;
};

// Runs every rule over the design; findings by bar, then rule, then course.
std::vector<CheckFinding> checkDesign(const Document& doc, const DesignCheckSettings& settings = {});

int countFindings(const std::vector<CheckFinding>& findings, CheckSeverity severity);

// Short stable name of a rule ("shog-range", ...) for the command line and documentation.
const char* checkRuleId(CheckRule rule);

// Indexes of the "DesignCheck" language section.
namespace design_check_text {
constexpr int Caption = 0;
constexpr int ColumnSeverity = 1;
constexpr int ColumnRule = 2;
constexpr int ColumnBar = 3;
constexpr int ColumnCourse = 4;
constexpr int ColumnNeedle = 5;
constexpr int ColumnMessage = 6;
constexpr int Error = 7;
constexpr int Warning = 8;
constexpr int Run = 9;
constexpr int Close = 10;
constexpr int NoFindings = 11;
constexpr int Summary = 12; // the error count and the warning count joined
constexpr int ShogRange = 13;
constexpr int RunInTolerance = 14;
constexpr int CoarseYarnRatio = 15;
constexpr int FirstRuleTitle = 16;   // + rule
constexpr int FirstRuleMessage = 25; // + rule
constexpr int OneError = 34;
constexpr int Errors = 35;
constexpr int OneWarning = 36;
constexpr int Warnings = 37;
constexpr int Count = 38;
} // namespace design_check_text

// The English texts of the section, used when a language file lacks an entry.
const char* defaultDesignCheckText(int index);
// An entry of the section (or its English default) with %1, %2, ... replaced by args.
std::string designCheckText(const TStringTable& table, int index, const std::vector<std::string>& args = {});
std::string findingMessage(const CheckFinding& finding, const TStringTable& table);
std::string ruleTitle(CheckRule rule, const TStringTable& table);
// "1 error, 3 warnings": the counts of a check, each in its singular or plural text.
std::string findingSummary(const TStringTable& table, int errors, int warnings);
// Course range as shown: "5" or "5-8" (1-based); empty for none.
std::string findingCourseText(const CheckFinding& finding);

} // namespace kentra
