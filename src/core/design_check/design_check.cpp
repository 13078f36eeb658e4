/*
 * Checks the open design's VEL layer against the rules of design_check.h and turns the findings
 * into text. checkDesign hands the document and limits to a Checker, whose run applies the per-bar
 * checks to each bar, then the yarn-use check, collecting findings in out_ and sorting them by
 * bar, rule and course. Each check fills a finding's args in the order its message's %1, %2, ...
 * expect. The text functions take an entry from the language table, or its English default from
 * kDefaults, and substitute those args.
 */
#include "core/design_check/design_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "core/bar_setup/run_in.h"
#include "core/design_text/design_notation.h"
#include "core/document/document.h"
#include "core/lapping/el_data.h"
#include "core/lapping/lapping_text.h"
#include "core/settings/string_table.h"

namespace kentra {

namespace {

// Indexed by the design_check_text constants: titles at 16-24 and messages at 25-33 follow
// CheckRule order, so a new rule needs its title and message inserted at matching places and the
// later indexes moved.
const char* const kDefaults[design_check_text::Count] = {
    "Design Check",
    "Severity",
    "Rule",
    "Bar",
    "Course",
    "Needle",
    "Message",
    "Error",
    "Warning",
    "&Check",
    "&Close",
    "No findings: the design passes every check.",
    "%1, %2",
    "Shog range (needles)",
    "Run-in tolerance (%)",
    "Coarse yarn (% of needle spacing)",
    "Shog range",
    "Front bar lay-in",
    "Threaded bar without lapping",
    "Lapping bar without yarn",
    "Unknown yarn",
    "Yarn too coarse",
    "EL total",
    "Run-in",
    "Yarn use without ends",
    "%1: guide position %2 in course %3 is beyond the shog range 0-%4.",
    "%1 is the front bar and makes no loop in course %2 (%3): no bar in front of it can hold a laid-in yarn.",
    "%1 is threaded but its guides never move, so its yarn is neither knitted nor laid in.",
    "%1 moves but has no threaded guide.",
    "The threading of %1 names yarn %2 at needle %3, which is not in the yarn table.",
    "Yarn %2 on %1 is %3 mm thick, too coarse for gauge %4 (needle spacing %5 mm).",
    "The EL text of %1 gives %2 courses; the design has %3.",
    "%1: run-in %2 mm/rack at course %3 differs from the formula's %4 mm/rack by %5 %.",
    "The use of yarn %2 on %1 has no ends entered.",
    "1 error",
    "%1 errors",
    "1 warning",
    "%1 warnings",
};

std::string barName(const Document& doc, int bar) {
    // An index outside the bar count, such as -1 from a yarn use without a bar, gets a plain
    // 1-based name: -1 gives "bar 0".
    if (bar < 0 || bar >= doc.mainData.barCount) return "bar " + std::to_string(bar + 1);
    return barCaption(boxOfBar(bar, doc.layerMode, doc.mainData.barCount), doc.layerMode);
}

std::string number(double v, int decimals) {
    char buf[64];
    // Fixed decimals, no exponent: (0.90714, 3) gives "0.907".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string courseRange(int first, int last) {
    // Courses are kept 0-based and shown 1-based: (4, 7) gives "5-8", (4, 4) gives "5".
    return first == last ? std::to_string(first + 1)
                         : std::to_string(first + 1) + "-" + std::to_string(last + 1);
}

bool isThreaded(const Vel& bar) {
    // A threaded wale state with no needles does not count as threading.
    for (const WaleState& w : bar.threading)
        if (w.threaded && w.needleCount > 0) return true;
    return false;
}

// The first needle (0-based) threaded with `yarn` (any yarn for -1), or -1 when none is.
int firstThreadedNeedle(const Vel& bar, int yarn = -1) {
    // The running needle is 64-bit and negative counts add nothing, so long threadings cannot
    // overflow; the result is clamped to INT32_MAX.
    int64_t needle = 0;
    for (const WaleState& w : bar.threading) {
        if (w.threaded && w.needleCount > 0 && (yarn < 0 || w.yarnIndex == yarn))
            return int(std::min<int64_t>(needle, INT32_MAX));
        needle += std::max(0, w.needleCount);
    }
    return -1;
}

bool moves(const Vel& bar) {
    // A bar with no courses does not move; otherwise it moves when any position differs from the
    // first course's first one: (3,3),(3,3) stays, (3,3),(3,4) moves.
    if (bar.laps.empty()) return false;
    const int32_t p = bar.laps[0].first;
    for (const CourseLap& l : bar.laps)
        if (l.first != p || l.second != p) return true;
    return false;
}

// Yarn diameter in millimetres from its count; Yarn Maker yarns name their unit, the others are
// counted in denier. 0 when the count gives none.
double yarnDiameterMm(const Yarn& y) {
    // Yarns without an image use unit code 1; a zero, negative or non-finite count, or no diameter
    // factor, gives 0.
    const uint8_t unit = y.hasImage ? y.countUnit : countUnitCode(1);
    const double k = countUnitDiameterK(countUnitIndex(unit));
    if (!(y.count > 0) || !std::isfinite(y.count) || k <= 0) return 0;
    // For indirect units the diameter falls as the count rises, for direct units it grows with the
    // count's square root.
    return isIndirectCountUnit(unit) ? 25.4 / (std::sqrt(y.count) * k) : std::sqrt(y.count) * 25.4 / k;
}

class Checker {
public:
    Checker(const Document& doc, const DesignCheckSettings& s) : doc_(doc), s_(s) {}

    std::vector<CheckFinding> run() {
        const VelLayer& layer = *doc_.velLayer;
        // The smaller count keeps every index inside layer.bars even when the two disagree.
        const int bars = std::min<int>(doc_.mainData.barCount, int(layer.bars.size()));
        for (int b = 0; b < bars; ++b) {
            const Vel& bar = layer.bars[size_t(b)];
            shogRange(b, bar);
            // The front bar is taken to be the last checked bar.
            if (b == bars - 1) frontBarLayIn(b, bar);
            movement(b, bar);
            yarns(b, bar);
            elTotal(b);
            runIn(b, bar);
        }
        for (const YarnUse& u : layer.yarnUses) {
            if (u.totalEnds > 0) continue;
            CheckFinding f = make(CheckRule::YarnUseWithoutEnds, CheckSeverity::Warning, u.barIndex);
            // The needle is looked up only for a bar inside the checked range; otherwise it stays
            // -1.
            if (u.barIndex >= 0 && u.barIndex < bars)
                f.needle = firstThreadedNeedle(layer.bars[size_t(u.barIndex)], u.yarnIndex);
            f.args = {barName(doc_, u.barIndex), yarnLetters(u.yarnIndex)};
            out_.push_back(f);
        }
        std::stable_sort(out_.begin(), out_.end(), [](const CheckFinding& a, const CheckFinding& b) {
            // Findings without a bar (-1) sort after all bars; the stable sort keeps the order the
            // checks made them in among equal keys, such as yarn findings in needle order.
            if (a.bar != b.bar) return (a.bar < 0 ? kMaxBars : a.bar) < (b.bar < 0 ? kMaxBars : b.bar);
            if (a.rule != b.rule) return int(a.rule) < int(b.rule);
            return a.course < b.course;
        });
        // out_ is moved out, so each Checker is run once.
        return std::move(out_);
    }

private:
    CheckFinding make(CheckRule rule, CheckSeverity severity, int bar, int course = -1, int lastCourse = -1) {
        CheckFinding f;
        f.rule = rule;
        f.severity = severity;
        f.bar = bar;
        f.course = course;
        // A single-course finding gets the same first and last course.
        f.lastCourse = lastCourse < 0 ? course : lastCourse;
        return f;
    }

    void shogRange(int b, const Vel& bar) {
        for (size_t c = 0; c < bar.laps.size(); ++c) {
            for (int32_t p : {bar.laps[c].first, bar.laps[c].second}) {
                if (p >= 0 && p <= s_.shogRange) continue;
                CheckFinding f = make(CheckRule::ShogRange, CheckSeverity::Error, b, int(c));
                f.args = {barName(doc_, b), std::to_string(p), std::to_string(c + 1),
                          std::to_string(s_.shogRange)};
                out_.push_back(f);
                // One finding per course: with shogRange 16, positions (15,17) report only 17, and
                // (17,18) report only 17.
                break;
            }
        }
    }

    // The front bar has nothing in front of it to tie a yarn it does not loop: a laid-in yarn
    // would lie loose on the technical back. Consecutive courses make one finding.
    void frontBarLayIn(int b, const Vel& bar) {
        // Only a threaded, moving front bar is checked; a course whose two positions are equal
        // makes no loop.
        if (!isThreaded(bar) || !moves(bar)) return;
        size_t c = 0;
        while (c < bar.laps.size()) {
            if (bar.laps[c].first != bar.laps[c].second) {
                ++c;
                continue;
            }
            size_t e = c;
            while (e + 1 < bar.laps.size() && bar.laps[e + 1].first == bar.laps[e + 1].second) ++e;
            CheckFinding f = make(CheckRule::FrontBarLayIn, CheckSeverity::Error, b, int(c), int(e));
            f.args = {barName(doc_, b), courseRange(int(c), int(e)),
                      std::to_string(bar.laps[c].first) + "-" + std::to_string(bar.laps[c].second)};
            out_.push_back(f);
            c = e + 1;
        }
    }

    void movement(int b, const Vel& bar) {
        const bool threaded = isThreaded(bar);
        const bool moving = moves(bar);
        // A threaded bar that never moves reports its first threaded needle; a moving bar with no
        // threading has no needle; bars doing both or neither give nothing.
        if (threaded && !moving) {
            CheckFinding f = make(CheckRule::ThreadedWithoutLapping, CheckSeverity::Warning, b);
            f.needle = firstThreadedNeedle(bar);
            f.args = {barName(doc_, b)};
            out_.push_back(f);
        } else if (!threaded && moving) {
            CheckFinding f = make(CheckRule::LappingWithoutThreading, CheckSeverity::Warning, b);
            f.args = {barName(doc_, b)};
            out_.push_back(f);
        }
    }

    void yarns(int b, const Vel& bar) {
        const std::vector<Yarn>& table = doc_.velLayer->yarns;
        const double spacing = doc_.mainData.gauge > 0 ? 25.4 / doc_.mainData.gauge : 0;
        std::set<int> seen;
        int64_t needle = 0;
        for (const WaleState& w : bar.threading) {
            // at is the needle where this wale state begins, before its needles are added.
            const int at = int(std::min<int64_t>(needle, INT32_MAX));
            needle += std::max(0, w.needleCount);
            // Checked for every wale state, threaded or not: a negative index is shown as a
            // number, others as yarn letters.
            if (w.yarnIndex < 0 || w.yarnIndex >= int(table.size())) {
                CheckFinding f = make(CheckRule::YarnOutsideTable, CheckSeverity::Error, b);
                f.needle = at;
                f.args = {barName(doc_, b),
                          w.yarnIndex < 0 ? std::to_string(w.yarnIndex) : yarnLetters(w.yarnIndex),
                          std::to_string(at + 1)};
                out_.push_back(f);
                continue;
            }
            // Coarseness is judged once per yarn per bar, only for threaded states and only with a
            // positive gauge: gauge 28 gives spacing 0.907 mm and, at ratio 0.35, a limit of 0.317
            // mm, so a 0.4 mm yarn is reported.
            if (!w.threaded || w.needleCount <= 0 || spacing <= 0 || !seen.insert(w.yarnIndex).second)
                continue;
            const double d = yarnDiameterMm(table[size_t(w.yarnIndex)]);
            if (d <= s_.coarseYarnRatio * spacing) continue;
            CheckFinding f = make(CheckRule::YarnTooCoarse, CheckSeverity::Error, b);
            f.needle = at;
            f.args = {barName(doc_, b), yarnLetters(w.yarnIndex), number(d, 3),
                      std::to_string(doc_.mainData.gauge), number(spacing, 3)};
            out_.push_back(f);
        }
    }

    void elTotal(int b) {
        // chartSettings.el must hold a slot for every checked bar.
        const ElSlot& slot = doc_.chartSettings.el[size_t(b)];
        if (slot.text.find_first_not_of(" \t\r\n") == std::string::npos) return;
        ElExpansion e = expandElText(slot.text);
        // Text that fails to expand is not reported here, only a valid total that differs from the
        // course count.
        if (!e.ok || e.total == doc_.mainData.courseCount) return;
        CheckFinding f = make(CheckRule::ElTotal, CheckSeverity::Warning, b);
        f.args = {barName(doc_, b), std::to_string(e.total), std::to_string(doc_.mainData.courseCount)};
        out_.push_back(f);
    }

    // Courses whose run-in strays from the formula; neighbours with the same two values make one
    // finding.
    void runIn(int b, const Vel& bar) {
        if (!isThreaded(bar)) return;
        // Only courses that have both a formula value and a course state are compared.
        const std::vector<int> formula = formulaDefaultRunIns(doc_, b);
        const size_t n = std::min(formula.size(), bar.courseStates.size());
        auto off = [&](size_t c) {
            if (formula[c] <= 0) return false;
            // A formula value of 0 or less is never reported: formula 1000, run-in 1300 gives 30
            // %, over the default 20.
            const double pct = std::fabs(double(bar.courseStates[c].runIn) - formula[c]) * 100.0 / formula[c];
            return pct > s_.runInTolerancePercent;
        };
        size_t c = 0;
        while (c < n) {
            if (!off(c)) {
                ++c;
                continue;
            }
            size_t e = c;
            // A run grows only while the next course is also off and has the same formula and
            // run-in as the first, so the message's values hold for every course in it.
            while (e + 1 < n && off(e + 1) && formula[e + 1] == formula[c] &&
                   bar.courseStates[e + 1].runIn == bar.courseStates[c].runIn)
                ++e;
            const double pct = std::fabs(double(bar.courseStates[c].runIn) - formula[c]) * 100.0 / formula[c];
            CheckFinding f = make(CheckRule::RunInDeviation, CheckSeverity::Warning, b, int(c), int(e));
            f.args = {barName(doc_, b), std::to_string(bar.courseStates[c].runIn),
                      courseRange(int(c), int(e)), std::to_string(formula[c]), number(pct, 0)};
            out_.push_back(f);
            c = e + 1;
        }
    }

    const Document& doc_;
    const DesignCheckSettings& s_;
    std::vector<CheckFinding> out_;
};

} // namespace

std::vector<CheckFinding> checkDesign(const Document& doc, const DesignCheckSettings& settings) {
    // Without a VEL layer there is nothing to check and no findings.
    if (!doc.velLayer) return {};
    return Checker(doc, settings).run();
}

int countFindings(const std::vector<CheckFinding>& findings, CheckSeverity severity) {
    return int(std::count_if(findings.begin(), findings.end(),
                             [&](const CheckFinding& f) { return f.severity == severity; }));
}

const char* checkRuleId(CheckRule rule) {
    switch (rule) {
    case CheckRule::ShogRange:
        return "shog-range";
    case CheckRule::FrontBarLayIn:
        return "front-bar-lay-in";
    case CheckRule::ThreadedWithoutLapping:
        return "threaded-without-lapping";
    case CheckRule::LappingWithoutThreading:
        return "lapping-without-threading";
    case CheckRule::YarnOutsideTable:
        return "yarn-outside-table";
    case CheckRule::YarnTooCoarse:
        return "yarn-too-coarse";
    case CheckRule::ElTotal:
        return "el-total";
    case CheckRule::RunInDeviation:
        return "run-in-deviation";
    case CheckRule::YarnUseWithoutEnds:
        return "yarn-use-without-ends";
    }
    // Reached only for a value outside the enum.
    return "";
}

const char* defaultDesignCheckText(int index) {
    // An index outside the section gives an empty text rather than reading past the table.
    if (index < 0 || index >= design_check_text::Count) return "";
    return kDefaults[index];
}

std::string designCheckText(const TStringTable& table, int index, const std::vector<std::string>& args) {
    std::string t = table.text(index);
    // An empty language entry falls back to the English default.
    if (t.empty()) t = defaultDesignCheckText(index);
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        // Placeholders are one digit, %1 to %9: a missing arg expands to nothing, "%10" is %1
        // followed by "0", and a '%' before anything else is kept.
        if (t[i] == '%' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '9') {
            size_t k = size_t(t[i + 1] - '1');
            if (k < args.size()) out += args[k];
            ++i;
        } else {
            out += t[i];
        }
    }
    return out;
}

std::string findingMessage(const CheckFinding& f, const TStringTable& table) {
    // The message entry is the rule's offset into the section: RunInDeviation (7) reads entry 32.
    return designCheckText(table, design_check_text::FirstRuleMessage + int(f.rule), f.args);
}

std::string ruleTitle(CheckRule rule, const TStringTable& table) {
    return designCheckText(table, design_check_text::FirstRuleTitle + int(rule));
}

std::string findingSummary(const TStringTable& table, int errors, int warnings) {
    namespace dt = design_check_text;
    auto count = [&](int n, int one, int many) {
        // Only exactly one uses the singular text; 0 takes the plural, giving "0 errors".
        return n == 1 ? designCheckText(table, one) : designCheckText(table, many, {std::to_string(n)});
    };
    // With the defaults, 1 error and 3 warnings give "1 error, 3 warnings".
    return designCheckText(
        table, dt::Summary,
        {count(errors, dt::OneError, dt::Errors), count(warnings, dt::OneWarning, dt::Warnings)});
}

std::string findingCourseText(const CheckFinding& f) {
    if (f.course < 0) return {};
    // A last course below the first is shown as the first course alone.
    return courseRange(f.course, std::max(f.course, f.lastCourse));
}

} // namespace kentra
