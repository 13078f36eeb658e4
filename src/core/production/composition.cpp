/*
 * Keeps a VelLayer's yarn uses in step with the threading of its bars, derives each use's
 * consumption figures, and supplies what the yarn grid shows and accepts. refreshYarnUses prunes
 * stale or repeated (yarn, bar) pairs, adds pairs for threaded runs, fills run-in, metres, grams
 * and percent, and groups the list by bar. totalWeightPerYard and compositionCellText read those
 * stored figures, so they reflect the last refresh. enterUseEnds edits the ends columns of one
 * use, and fabricNameOf derives the design name shown on the sheets from a file path.
 */
#include "core/production/composition.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/document/document.h"
#include "core/io/codepage.h"
#include "core/settings/number_format.h"
#include "core/simulation/consumption.h"

namespace kentra {

namespace {

bool hasRunOf(const Vel& bar, int yarnIndex, bool threadedOnly) {
    for (const WaleState& run : bar.threading)
        if (run.yarnIndex == yarnIndex && (!threadedOnly || run.threaded == 1)) return true;
    return false;
}

double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Values outside the int32 range, NaN and infinity all become 0, since converting them to int32_t
// would be undefined.
int32_t truncatedInt(double v) {
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) return 0;
    return int32_t(v);
}

} // namespace

void refreshYarnUses(VelLayer& layer, const GuideBarData& guideBars, const MainData& main) {
    auto& uses = layer.yarnUses;
    const int yarnCount = int(layer.yarns.size());
    // The bar count is the smaller of the layer's bar count and main.barCount, held within
    // 0..kMaxBars.
    const int barCount = std::clamp(std::min(int(layer.bars.size()), main.barCount), 0, kMaxBars);

    // Pruning.
    for (size_t p = 0; p < uses.size();) {
        const YarnUse& u = uses[p];
        const bool survives = u.yarnIndex >= 0 && u.yarnIndex < yarnCount && u.barIndex >= 0 &&
                              u.barIndex < barCount &&
                              hasRunOf(layer.bars[size_t(u.barIndex)], u.yarnIndex, false);
        // After an erase p is not advanced, because the next use has moved into slot p.
        if (!survives) {
            uses.erase(uses.begin() + std::ptrdiff_t(p));
            continue;
        }
        const int32_t yarn = u.yarnIndex, bar = u.barIndex;
        // Scanning from the end lets later repeats be erased without shifting the entries still to
        // be checked; the first occurrence of a pair, with all its fields, is the one kept.
        for (size_t q = uses.size(); q-- > p + 1;)
            if (uses[q].yarnIndex == yarn && uses[q].barIndex == bar)
                uses.erase(uses.begin() + std::ptrdiff_t(q));
        ++p;
    }

    // Adding.
    for (int b = 0; b < barCount; ++b) {
        for (const WaleState& run : layer.bars[size_t(b)].threading) {
            // Only runs with threaded == 1 add a use, while pruning keeps uses of any run, so a
            // use for an unthreaded run can survive but is never created here.
            if (run.threaded != 1) continue;
            const bool present = std::any_of(uses.begin(), uses.end(), [&](const YarnUse& u) {
                return u.yarnIndex == run.yarnIndex && u.barIndex == b;
            });
            // A run naming a yarn outside the table would be pruned again at once.
            if (present || run.yarnIndex < 0 || run.yarnIndex >= yarnCount) continue;
            YarnUse u;
            u.yarnIndex = run.yarnIndex;
            u.barIndex = b;
            uses.push_back(u);
        }
    }

    // Figures.
    double total = 0;
    for (YarnUse& u : uses) {
        const Yarn& y = layer.yarns[size_t(u.yarnIndex)];
        const Vel& bar = layer.bars[size_t(u.barIndex)];
        const int formula = guideBars.formula[size_t(u.barIndex)];
        double runIn;
        // Stored per-course run-ins, when present, take precedence over the formula through their
        // mean: 1200, 1210 and 1220 give 1210.
        if (!bar.courseStates.empty()) {
            double sum = 0;
            for (const CourseState2& s : bar.courseStates) sum += s.runIn;
            runIn = sum / double(bar.courseStates.size());
        } else {
            runIn = formulaRunIn(bar, y.filaments, main.gauge, formula, main.cpc, y.count);
        }
        // Truncation is toward zero: 1210.7 gives 1210 and -3.4 gives -3.
        u.runInPerRack = truncatedInt(std::trunc(runIn));
        u.lengthPerYard =
            finiteOrZero(metresPerYard(bar, y.filaments, main.gauge, formula, main.cpc, y.count));
        // Grams are scaled by (contraction + 1), so a contraction of 0.05 adds 5 %.
        u.weightPerYard =
            finiteOrZero(gramsPerYard(bar, y.filaments, main.gauge, u.totalEnds, formula, main.cpc, y.count) *
                         (y.contraction + 1));
        total += u.weightPerYard;
    }
    // A zero or overflowing total is replaced by 1, which keeps the division finite. Each percent
    // then becomes weightPerYard times 100, or 0 when every weight is 0.
    if (total == 0 || !std::isfinite(total)) total = 1;
    for (YarnUse& u : uses) u.percent = finiteOrZero(u.weightPerYard / total * 100);

    // Ordering by bar.
    for (int i = 0; i < barCount; ++i) {
        for (size_t p = 0; p < uses.size(); ++p) {
            if (uses[p].barIndex != i) continue;
            for (size_t q = 0; q < p; ++q) {
                if (uses[q].barIndex > i) {
                    std::swap(uses[p], uses[q]);
                    break;
                }
            }
        }
    }
}

void refreshYarnUses(Document& doc) {
    refreshYarnUses(*doc.velLayer, doc.guideBarData, doc.mainData);
}

double totalWeightPerYard(const std::vector<YarnUse>& uses) {
    double g = 0;
    for (const YarnUse& u : uses) g += u.weightPerYard;
    return g;
}

int enterUseEnds(YarnUse& use, int column, int value) {
    switch (column) {
    case kColEndsPerBeam:
        use.endsPerBeam = value;
        return kColBeamCount;
    case kColBeamCount: {
        use.beamCount = value;
        // 600 ends per beam times 4 beams gives 2400 total ends; the 64-bit product cannot
        // overflow before the clamp.
        const int64_t product = int64_t(use.endsPerBeam) * use.beamCount;
        use.totalEnds = int32_t(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
        return kColTotalEnds;
    }
    case kColTotalEnds:
        // Entering total ends directly leaves ends per beam and beam count unchanged, so the three
        // values can disagree.
        use.totalEnds = value;
        return kColTotalEnds;
    default:
        return -1;
    }
}

std::string yarnLetter(int yarnIndex) {
    // Past 'Z' the letters run on through the following characters, as the other windows show
    // them; kept below the surrogate range so the text stays well-formed UTF-8.
    const uint32_t code = uint32_t('A' + std::clamp(yarnIndex, 0, 0xD7FF - 'A'));
    std::string out;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}

std::string compositionCellText(const YarnUse& use, const std::vector<Yarn>& yarns, int column) {
    const bool known = use.yarnIndex >= 0 && size_t(use.yarnIndex) < yarns.size();
    switch (column) {
    case kColBar: {
        // Widened to 64 bits so that a barIndex of INT32_MAX still prints its successor.
        std::string text = std::to_string(int64_t(use.barIndex) + 1);
        text.insert(text.begin(), 'L');
        return text;
    }
    case kColYarn:
        return yarnLetter(use.yarnIndex);
    case kColSpec:
        if (!known) return {};
        // An empty yarn name falls back to the summary built by specText.
        return yarns[size_t(use.yarnIndex)].name.empty() ? specText(yarns[size_t(use.yarnIndex)])
                                                         : yarns[size_t(use.yarnIndex)].name.utf8();
    case kColEndsPerBeam:
        return std::to_string(use.endsPerBeam);
    case kColBeamCount:
        return std::to_string(use.beamCount);
    case kColTotalEnds:
        return std::to_string(use.totalEnds);
    case kColMetres:
        return numberText(use.lengthPerYard, 2);
    case kColGrams:
        return numberText(use.weightPerYard, 2);
    case kColPercent:
        return numberText(use.percent, 2);
    case kColRunIn:
        return std::to_string(use.runInPerRack);
    default:
        return {};
    }
}

std::string fabricNameOf(const std::string& fileName) {
    const size_t cut = fileName.find_last_of("/\\");
    std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    // The last four bytes are dropped whatever they are, and a name of four bytes or fewer becomes
    // empty. "C:\d\abc.dsn" gives "ABC".
    name.resize(name.size() > 4 ? name.size() - 4 : 0);
    // In the Korean code page a trail byte may look like an ASCII letter; it must stay as it is.
    const bool utf8 = isValidUtf8(name);
    // Case changes only for ASCII a..z. When the name is not valid UTF-8, each byte of 0x81 or
    // more is taken as the lead of a two-byte character and the byte after it is skipped.
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = uint8_t(name[i]);
        if (c >= 'a' && c <= 'z')
            name[i] = char(c - 'a' + 'A');
        else if (!utf8 && c >= 0x81)
            ++i;
    }
    return name;
}

} // namespace kentra
