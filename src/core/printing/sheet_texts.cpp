/*
 * Builds the texts and figures printed on the design sheets from a Document: bar labels and their
 * inverse numbering, a bar's lapping or EL page text, the threading arrangement, run-in ranges,
 * and the production and weight figures with their printed lines. sheetFigures reads weightPerYard
 * as stored in the layer's yarn uses, so the figures follow the most recent refreshYarnUses.
 * courseLineRuns splits one EL line at a time into coloured runs. The caller must pass the same
 * CourseGroupState for every line, in order, because an open parenthesis carries over to the next
 * line.
 */
#include "core/printing/sheet_texts.h"

#include "core/document/bar_naming.h"
#include "core/printing/page_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/document/document.h"
#include "core/io/codepage.h"
#include "core/production/composition.h"
#include "core/production/cost_sheet.h"
#include "core/settings/number_format.h"

namespace kentra {

// With barCount 4, index 0 is "L1" in the layer naming and "GB4" in the GB naming, while index 3
// is "L4" or "GB1".
std::string sheetBarLabel(int barIndex, BarNaming naming, int barCount) {
    return naming == BarNaming::Layer ? "L" + std::to_string(barIndex + 1)
                                      : "GB" + std::to_string(barCount - barIndex);
}

// Inverse of the number in sheetBarLabel: with barCount 4, GB number 4 gives index 0 and Layer
// number 4 gives index 3.
int barIndexOfNumber(int number, BarNaming naming, int barCount) {
    return naming == BarNaming::Layer ? number - 1 : barCount - number;
}

std::string chainText(const Vel& bar, ChainSteps steps, int maxCourses) {
    const auto& laps = bar.laps;
    const size_t n = laps.size();
    size_t written = n;
    // Only the first and second values of each lap are compared, not its turn. Laps 1-0, 1-2, 1-0,
    // 1-2 therefore write just "10  12  ".
    if (n >= 4 && n % 2 == 0) {
        bool repeats = true;
        for (size_t k = 2; k + 1 < n && repeats; k += 2)
            repeats = laps[k].first == laps[0].first && laps[k].second == laps[0].second &&
                      laps[k + 1].first == laps[1].first && laps[k + 1].second == laps[1].second;
        if (repeats) written = 2;
    }
    std::string out;
    for (size_t c = 0; c < written; ++c) {
        // The cut happens only when more than maxCourses courses would be written; with exactly
        // maxCourses no "..." is added.
        if (maxCourses > 0 && c == size_t(maxCourses)) {
            out += "...";
            break;
        }
        out += std::to_string(laps[c].first) + std::to_string(laps[c].second);
        if (steps == ChainSteps::Three) out += std::to_string(laps[c].turn);
        out += "  ";
    }
    return out;
}

std::string sheetText(const std::string& bytes) {
    return designTextUtf8(bytes);
}

std::string arrangementText(const Document& doc, int barIndex, bool landscape) {
    // The description index is clamped to 0..5, so any bar index selects one of the six
    // descriptions.
    const CodePageText& description = doc.guideBarData.inOutDescription[size_t(std::clamp(barIndex, 0, 5))];
    if (!description.empty()) return description.utf8();
    const Vel& bar = doc.velLayer->bars[size_t(barIndex)];
    // A single run spans the whole bar, so it prints as FULL whatever its yarn or threading.
    if (bar.threading.size() == 1) return "FULL";
    std::string out;
    for (const WaleState& run : bar.threading) {
        out += std::to_string(run.needleCount);
        if (landscape)
            out += run.threaded ? "o " : "x ";
        else
            out += run.threaded ? yarnLetter(run.yarnIndex) + " " : std::string("X ");
    }
    return out;
}

std::string lappingText(const Document& doc, int barIndex, ChainSteps steps) {
    if (!doc.chartSettings.elMode) return chainText(doc.velLayer->bars[size_t(barIndex)], steps);
    if (barIndex < 0 || barIndex >= ChartSettings::kSlots) return {};
    std::string text = sheetText(doc.chartSettings.el[size_t(barIndex)].text);
    std::string out;
    // Both "\r\n" and a lone "\r" become one "\n"; a lone "\n" is kept as it is.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> runInLines(const Vel& bar) {
    std::vector<std::string> lines;
    const auto& cs = bar.courseStates;
    // Each pass takes the longest stretch a..b of courses sharing cs[a].runIn. Run-ins 5, 5, 7
    // give "    1 ~     2 :     5" and "    3 ~     3 :     7".
    for (size_t a = 0; a < cs.size();) {
        size_t b = a;
        while (b + 1 < cs.size() && cs[b + 1].runIn == cs[a].runIn) ++b;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%5d ~ %5d : %5d", int(a + 1), int(b + 1), cs[a].runIn);
        lines.emplace_back(buf);
        a = b + 1;
    }
    return lines;
}

SheetFigures sheetFigures(const Document& doc) {
    const MainData& m = doc.mainData;
    const MetaData& md = doc.metaData;
    const SimulationData& s = doc.simulationData;
    SheetFigures f;
    f.G = totalWeightPerYard(doc.velLayer->yarnUses);
    f.Gf = f.G / m.cpc * s.fabricCpc;
    // The factor equals 1 / 91.44, matching the "/ 91.44" that dailyProductionText prints, and
    // efficiency is a percent, hence the 0.01. With rpm 1770, 24 h, 85 %, cpc 20.28 and 2 widths
    // this gives about 2336.58.
    f.daily = md.rpm * md.hours * 60 * (md.efficiency * 0.01) / m.cpc * 0.010936132983377078 * md.widthCount;
    f.testArea = md.testWidth * md.testHeight;
    // Scales the test piece's weight per unit of its area to a strip of fabricWidth inches (times
    // 2.54 for cm) by one yard (91.44 cm).
    f.Wf = s.fabricWidth * 2.54 * 91.44 * md.testWeight / (md.testWidth * md.testHeight);
    // Converts the finished per-yard weight back to greige by the course density ratio cpc /
    // fabricCpc.
    f.Wg = f.Wf / s.fabricCpc * m.cpc;
    // Example: cpc 22 against fabricCpc 20 gives 10.
    f.contraction = (m.cpc - s.fabricCpc) / s.fabricCpc * 100;
    f.pieceWeight = md.cutYards * f.Wg * 0.001;
    return f;
}

std::string atMost(double value, int decimals) {
    return std::isfinite(value) ? numberText(value, decimals) : std::string("-");
}

std::string grouped(double value, int decimals) {
    return groupedNumberText(value, decimals);
}

std::string dailyProductionText(const Document& doc, const SheetFigures& f) {
    const MetaData& md = doc.metaData;
    return std::to_string(md.rpm) + " X " + atMost(md.hours, 2) + "h X 60 X " +
           atMost(md.efficiency * 0.01, 2) + " / " + atMost(doc.mainData.cpc, 2) + " / 91.44 X " +
           std::to_string(md.widthCount) + " = " + atMost(f.daily, 2);
}

// A contraction of 0.05 prints 100 / 1.05, about 95.24. Any contraction at or below -0.99 is held
// at the 0.01 floor, which gives 10000.
double yarnSheetContraction(double contraction) {
    return 100 / std::max(contraction + 1, 0.01);
}

} // namespace kentra

namespace kentra {

std::vector<CourseRun> courseLineRuns(const std::string& line, bool shaded, CourseGroupState& st) {
    std::vector<CourseRun> runs;
    int col = 0;
    // A piece joins the last run when both colours match and it starts exactly where that run
    // ends, so plain text gathers into few runs; col advances by the piece's width either way.
    auto append = [&](const std::string& piece, uint32_t color, int64_t bg) {
        if (!runs.empty() && runs.back().color == color && runs.back().background == bg &&
            runs.back().column + monoColumns(runs.back().text) == col)
            runs.back().text += piece;
        else
            runs.push_back({col, piece, color, bg});
        col += monoColumns(piece);
    };
    for (size_t i = 0; i < line.size();) {
        // One character: a whole UTF-8 sequence.
        size_t len = 1;
        const auto c = static_cast<unsigned char>(line[i]);
        // A lead byte of 0xC0 or above sets the sequence length. A stray continuation byte
        // (0x80..0xBF) is taken alone, and the length is cut short at the end of the line.
        if (c >= 0xC0) len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        len = std::min(len, line.size() - i);
        const std::string ch = line.substr(i, len);
        i += len;
        // Only digits and commas inside parentheses belong to a group; any other character ends
        // the current group.
        const bool groupChar = st.inParens && (std::isdigit(c) || c == ',');
        if (groupChar) {
            if (!st.inGroup) {
                st.inGroup = true;
                ++st.groups;
                // Example: "(12,3 45)" unshaded comes out as one black run "(12,3 / 45)". Shaded,
                // "12,3" and "45" lie on silver and the "/ " before "45" is red.
                if (st.groups % 2 == 0) append("/ ", shaded ? kGroupMarkRed : 0x000000, -1);
            }
            append(ch, 0x000000, shaded ? int64_t(kGroupShade) : -1);
            continue;
        }
        st.inGroup = false;
        // Both parentheses reset the count, so the alternation starts afresh inside each pair of
        // parentheses.
        if (c == '(') {
            st.inParens = true;
            st.groups = 0;
        } else if (c == ')') {
            st.inParens = false;
            st.groups = 0;
        }
        append(ch, 0x000000, -1);
    }
    // A group does not continue across a line end.
    st.inGroup = false;
    return runs;
}

} // namespace kentra
