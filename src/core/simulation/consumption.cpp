/*
 * Estimates how much yarn one guide bar uses from its lapping alone. courseYarnLength measures one
 * course from the shift between its lap and the next, using a yarn diameter when the lap's two
 * ends differ and a lay-in factor when they are equal. formulaRunIn averages that over every lap
 * and scales it to a 480-course rack. metresPerYard prefers the mean of stored course run-ins, and
 * gramsPerYard weights the result by ends and count. The lay-in table is built once, on first use.
 */
#include "core/simulation/consumption.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "core/document/vel.h"

namespace kentra {

namespace {

using LayInTable = std::array<std::array<double, 33>, 33>;

// Indexed [gauge][whole courses per cm]. Only gauges 6..32 and columns 3..32 get values;
// everything below stays zero, which is why layInFactor clamps to those ranges.
LayInTable buildLayInTable() {
    LayInTable t{};
    const int cols[15] = {3, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32};
    struct Row {
        int gauge;
        double v[15];
    };
    const Row rows[] = {
        {6,
         {1.61, 6.45, 11.49, 17.89, 25.81, 35.16, 45.83, 58.06, 71.74, 86.68, 103.23, 121.22, 140.42, 161.29,
          183.51}},
        {8,
         {0.90, 3.65, 6.45, 10.11, 14.51, 19.80, 25.81, 32.72, 40.32, 48.86, 58.06, 68.23, 79.03, 90.82,
          103.22}},
        {9,
         {0.72, 2.86, 5.12, 7.95, 11.49, 15.60, 20.43, 25.81, 31.81, 38.56, 45.83, 53.88, 62.41, 71.74,
          81.49}},
        {12,
         {0.41, 1.61, 2.89, 4.49, 6.45, 8.76, 11.49, 14.52, 17.89, 21.72, 25.81, 30.25, 35.16, 40.32, 45.87}},
        {14,
         {0.29, 1.19, 2.10, 3.28, 4.75, 6.45, 8.48, 10.69, 13.18, 15.92, 18.92, 22.28, 25.81, 29.59, 33.70}},
        {16,
         {0.23, 0.90, 1.61, 2.53, 3.65, 4.93, 6.45, 8.18, 10.11, 12.18, 14.52, 17.06, 19.80, 22.66, 25.80}},
        {18, {0.18, 0.72, 1.28, 1.99, 2.86, 3.92, 5.12, 6.45, 7.95, 9.61, 11.49, 13.47, 15.60, 17.89, 20.38}},
        {20, {0.14, 0.58, 1.04, 1.61, 2.31, 3.17, 4.12, 5.24, 6.45, 7.78, 9.30, 10.89, 12.67, 14.52, 16.51}},
        {22, {0.12, 0.48, 0.85, 1.32, 1.93, 2.62, 3.42, 4.33, 5.34, 6.45, 7.67, 9.00, 10.43, 11.97, 13.64}},
        {28, {0.07, 0.29, 0.53, 0.83, 1.19, 1.61, 2.10, 2.66, 3.28, 4.00, 4.75, 5.57, 6.45, 7.40, 8.42}},
        {32, {0.06, 0.23, 0.41, 0.62, 0.90, 1.23, 1.61, 2.04, 2.53, 3.06, 3.65, 4.24, 4.93, 5.66, 6.45}},
    };
    for (const Row& r : rows)
        for (int i = 0; i < 15; ++i) t[size_t(r.gauge)][size_t(cols[i])] = r.v[i];
    // The missing entries, in the order they depend on each other. Filling is idempotent, so
    // doing it once gives the same values as doing it before every lookup.
    for (size_t g = 6; g <= 32; ++g) {
        auto& row = t[g];
        // One third of the way from column 3 to column 6, e.g. gauge 6: (2 x 1.61 + 6.45) / 3 =
        // 3.2233. It must be set before the odd-column pass, because column 5 averages columns 4
        // and 6.
        row[4] = (2 * row[3] + row[6]) / 3;
        for (size_t c = 5; c <= 31; c += 2) row[c] = (row[c - 1] + row[c + 1]) / 2;
    }
    // Gauge rows with no given values stay zero after the row pass; they are filled here from rows
    // that are now complete. Rows 10, 24, 26 and 30 are set before the odd-row loop reads them.
    for (size_t c = 3; c <= 32; ++c) {
        auto at = [&](size_t g) -> double& { return t[g][c]; };
        at(7) = (at(6) + at(8)) / 2;
        at(10) = (2 * at(9) + at(12)) / 3;
        at(24) = (2 * at(22) + at(28)) / 3;
        at(26) = (2 * at(28) + at(22)) / 3;
        at(30) = (at(28) + at(32)) / 2;
        for (size_t g = 11; g <= 31; g += 2) at(g) = (at(g - 1) + at(g + 1)) / 2;
    }
    return t;
}

const LayInTable& layInTable() {
    // A function-local static is initialised once, on the first call, and is thread-safe since
    // C++11.
    static const LayInTable table = buildLayInTable();
    return table;
}

} // namespace

double formulaDiameter(int formula, double count, int filaments) {
    // With one filament: 0.019 x sqrt(9) / 3 = 0.019. With formula 2 and count 100: 0.0114 x 10 =
    // 0.114.
    if (formula == 1) return 0.019 * std::sqrt(12.0 * filaments - 3) / 3;
    if (formula == 2) return 0.0114 * std::sqrt(count);
    return 0.01371 * std::sqrt(count);
}

double layInFactor(int gauge, double cpc) {
    const LayInTable& t = layInTable();
    const int g = gauge < 6 ? 6 : (gauge > 32 ? 32 : gauge);
    const double tenths = cpc * 10;
    // Truncated toward zero, then clamped (also guards the conversion of huge or NaN values).
    int k = tenths >= 320 ? 320 : (tenths > 30 ? int(tenths) : 30);
    // For cpc 12.34: k = 123, c0 = 12, e = 3, so the result is (7 x t[g][12] + 3 x t[g][13]) / 10.
    const int c0 = k / 10, e = k % 10;
    // k = 320 always lands here, so column 33, which is past the table, is never read.
    if (e == 0) return t[size_t(g)][size_t(c0)];
    return ((10 - e) * t[size_t(g)][size_t(c0)] + e * t[size_t(g)][size_t(c0 + 1)]) / 10;
}

double courseYarnLength(const Vel& bar, int course, int filaments, int formula, int gauge, double cpc,
                        double count) {
    const int n = int(bar.laps.size());
    if (n == 0) return 0.0;
    // P is the course length in mm at cpc courses per cm; W is the wale spacing in mm at gauge
    // needles per inch.
    const double P = 10 / cpc;
    const double W = 25.4 / gauge;
    auto at = [&](long c) -> const CourseLap& {
        long i = c % n;
        // The remainder is negative for a negative course, so n is added to wrap it, e.g. course
        // -1 with 4 laps gives lap 3.
        if (i < 0) i += n;
        return bar.laps[size_t(i)];
    };
    const CourseLap& t = at(course);
    const CourseLap& nx = at(long(course) + 1);
    // Half of the change in the lap's end sum. A difference of 3 gives 1.5 + 0.1, which truncates
    // to N = 1.
    const double shift = std::fabs(double(nx.first) + nx.second - t.first - t.second) * 0.5 + 0.1;
    const double N = std::trunc(shift);
    if (t.first != t.second) {
        const double d = formulaDiameter(formula, count, filaments);
        return std::sqrt(P * P + N * N * W * W) + 2.05 * std::sqrt(P * P + 4 * d * d) + 7.28 * d;
    }
    // For N = 1 the formula below would give 1.3 P; with no shift the length is exactly one
    // course.
    if (N == 0) return P;
    const double g = layInFactor(gauge, cpc);
    return (std::sqrt(g * (N - 1) * (N - 1) + 1) + 0.3) * P;
}

double formulaRunIn(const Vel& bar, int filaments, int gauge, int formula, double cpc, double count) {
    const int n = int(bar.laps.size());
    if (n == 0) return 0.0;
    double sum = 0;
    for (int c = 0; c < n; ++c) sum += courseYarnLength(bar, c, filaments, formula, gauge, cpc, count);
    return 480 * sum / n;
}

double metresPerYard(const Vel& bar, int filaments, int gauge, int formula, double cpc, double count) {
    double R;
    if (!bar.courseStates.empty()) {
        double sum = 0;
        for (const CourseState2& s : bar.courseStates) sum += s.runIn;
        R = sum / double(bar.courseStates.size());
    } else {
        R = formulaRunIn(bar, filaments, gauge, formula, cpc, count);
    }
    // R / 480 is the length per course in mm, and cpc x 91.44 is courses per yard. For example, R
    // = 1440 and cpc 10 give 3 x 914.4 mm = 2.7432 m.
    return R / 480 * cpc * 91.44 * 0.001;
}

double gramsPerYard(const Vel& bar, int filaments, int gauge, int ends, int formula, double cpc,
                    double count) {
    // Count is taken as grams per 9000 m of one end.
    return metresPerYard(bar, filaments, gauge, formula, cpc, count) * ends * count / 9000;
}

} // namespace kentra
