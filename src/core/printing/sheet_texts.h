#pragma once
// The figures and texts of the printed sheets, computed from the live design.
#include <cstdint>
#include <string>
#include <vector>

namespace kentra {

struct Document;
class Vel;
enum class BarNaming;

enum class ChainSteps { Two = 0, Three = 1 };

// "L1".."L6" in the layer naming, "GB<barCount - i>" in the GB naming.
std::string sheetBarLabel(int barIndex, BarNaming naming, int barCount);
// The bar index of bar number k (1-based) as the naming calls it: "Layer k" is bar k - 1, "GB k"
// is bar barCount - k.
int barIndexOfNumber(int number, BarNaming naming, int barCount);

// The lapping of a bar written course by course ("10  12  "), or only its first two courses when
// every course pair repeats them (an even count of at least 4). maxCourses > 0 cuts a course by
// course text after that many courses with "...".
std::string chainText(const Vel& bar, ChainSteps steps, int maxCourses = 0);
// The threading arrangement: the description when there is one, "FULL" for one run, else the runs
// ("2A 1X " or, landscape, "2o 1x "). The description is a design text (code page bytes): the
// result is UTF-8.
std::string arrangementText(const Document& doc, int barIndex, bool landscape);
// The text printed for a bar's lapping: the chain text, or in EL mode the bar's EL page text
// with its lines as typed (UTF-8, lines separated by '\n').
std::string lappingText(const Document& doc, int barIndex, ChainSteps steps);

// Run-in runs of a bar: consecutive courses with the same run-in, "%5d ~ %5d : %5d" (courses
// counted from 1).
std::vector<std::string> runInLines(const Vel& bar);

// One piece of a course data line: text at a character column, with its colours.
struct CourseRun {
    int column = 0;
    std::string text;
    uint32_t color = 0x000000; // 0x00BBGGRR
    int64_t background = -1;   // -1: the page's own
};
// The alternation state of the course data printout; it carries over from line to line and is
// cleared at every ")".
struct CourseGroupState {
    bool inParens = false;
    int groups = 0;       // groups seen since the last "("
    bool inGroup = false; // the previous character belonged to a group
};
constexpr uint32_t kGroupShade = 0xC0C0C0;   // silver
constexpr uint32_t kGroupMarkRed = 0x0000FF; // red, 0x00BBGGRR
// Splits an EL line into runs: inside parentheses the runs of digits and commas form groups;
// every second group gets a "/ " before it. With shading the groups lie on silver and the marks
// are red.
std::vector<CourseRun> courseLineRuns(const std::string& line, bool shaded, CourseGroupState& state);

// Figures of the sheets. Each is plain IEEE arithmetic: a zero divisor leaves it infinite or
// undefined, which the texts show as "-".
struct SheetFigures {
    double G = 0;     // greige grams per yard
    double Gf = 0;    // finished grams per yard
    double daily = 0; // yards per day, unrounded
    double testArea = 0;
    double Wf = 0;          // finished weight per yard from the test piece
    double Wg = 0;          // greige weight per yard from the test piece
    double contraction = 0; // percent
    double pieceWeight = 0; // kg
};
SheetFigures sheetFigures(const Document& doc);

// "n decimals at most", or "-" for a figure that is not finite.
std::string atMost(double value, int decimals);
// Thousands separators and exactly n decimals, or "-".
std::string grouped(double value, int decimals);
// The daily production line after its label: "1770 X 24h X 60 X 0.85 / 20.28 / 91.44 X 2 = 2336.58".
std::string dailyProductionText(const Document& doc, const SheetFigures& f);
// Texts kept as bytes that may be either UTF-8 or the code page (the saved file's name, chart
// texts) as UTF-8.
std::string sheetText(const std::string& bytes);
// The yarn's contraction percent as the yarn sheet prints it: 100 / max(contraction + 1, 0.01).
double yarnSheetContraction(double contraction);

} // namespace kentra
