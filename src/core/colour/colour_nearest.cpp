/*
 * Builds a searchable set of colours from the printer guide, the four stored libraries, the books
 * of the Pantone folder and user libraries, and finds the colours nearest to a target by
 * CIEDE2000. Each add method appends NearestEntry records with their L*a*b* worked out once, then
 * rebuilds the lightness index, so the index is valid after every add call. addNearestLibrary
 * turns a command-line library name into those add calls: it tries the five built-in names first,
 * then book files, then user libraries, then a ".ucl" path. parseColourQuery turns "#RRGGBB" or
 * "L,a,b" text into the target that nearest takes.
 */
#include "core/colour/colour_nearest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/colour/colour_library.h"
#include "core/colour/dtp_color_book.h"
#include "core/colour/printer_color.h"
#include "core/colour/user_color_library.h"
#include "core/io/codepage.h"
#include "core/settings/ini_file.h"

namespace kentra {

namespace {

// The lightness weight SL of CIEDE2000 is at most 1 + 0.015 * 2500 / sqrt(2520), and the rotation
// term never makes the difference smaller than the lightness part, so a colour whose lightness
// differs by d is at least d / kMaxSL away.
constexpr double kMaxSL = 1.7471;

// The cast to unsigned char keeps tolower defined for bytes above 127. The result is used for
// case-blind comparison of names and extensions.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// The index is rebuilt from scratch, at O(n log n) per add call, and holds positions rather than
// copies. The stable sort keeps colours of equal lightness in the order they were added.
void NearestColourIndex::sortByLightness() {
    byLightness_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) byLightness_[i] = i;
    std::stable_sort(byLightness_.begin(), byLightness_.end(),
                     [&](size_t x, size_t y) { return entries_[x].lab.L < entries_[y].lab.L; });
}

// Walks every row, step and number of the guide. Each code comes from the page of (row, step) and
// the number on it.
void NearestColourIndex::addPrinterGuide() {
    for (int row = 0; row < TPrinterColor::kRows; ++row)
        for (int step = 0; step < TPrinterColor::StepCount(row); ++step)
            for (int number = 0; number < TPrinterColor::NumberCount(row); ++number) {
                uint8_t r, g, b;
                TPrinterColor::PositionRGB(row, step, number, r, g, b);
                const TColor c = RGB2TColor(r, g, b);
                add({kPrinterGuideCaption,
                     TPrinterColor::PN2Code(TPrinterColor::PageOf(row, step), number),
                     {},
                     c,
                     labOfColour(c)});
            }
    sortByLightness();
}

// Caption() and Code() are the same texts the library's own tools show, so hits read the same
// there.
void NearestColourIndex::addLibrary(const TColorLibrary& library) {
    // A named PT 1000 entry's code text is its name, so library entries need no name of their own.
    for (const TColorLibraryPage& page : library.Pages())
        for (const TColorLibraryEntry& e : page.entries)
            add({library.Caption(), library.Code(e), {}, e.Color(), labOfColour(e.Color())});
    sortByLightness();
}

// Code and name come from the book's code and name tags. When a tag is missing or renders empty,
// the record's own bookCode or colorName is used instead.
void NearestColourIndex::addBook(const TDTPColorBook& book, std::string_view bookName) {
    for (const TDTPBookColor& c : book.colors) {
        std::string code = colorNameText(c.color, c.tags, tagCode);
        if (code.empty()) code = c.color.bookCode;
        std::string name = colorNameText(c.color, c.tags, tagName);
        if (name.empty()) name = c.color.colorName;
        const TColor colour = c.color.GetColor();
        add({std::string(bookName), std::move(code), std::move(name), colour, labOfColour(colour)});
    }
    sortByLightness();
}

// Codes and names pass through designTextUtf8, so all texts in the index share one encoding.
void NearestColourIndex::addUserLibrary(const std::vector<TUserColorRecord>& records,
                                        std::string_view libraryName, const ColourLibraries* libraries) {
    for (const TUserColorRecord& r : records) {
        const TColor colour = r.GetColor();
        add({std::string(libraryName), designTextUtf8(userColorCode(r, libraries)), designTextUtf8(r.name),
             colour, labOfColour(colour)});
    }
    sortByLightness();
}

// best is a max-heap on (difference, position) pairs, so its front is the worst hit kept so far.
// The pair comparison breaks ties by position, so the entry added first wins. Example with k = 1:
// the kept hit is (2.0, 5) and the offer is (2.0, 3); worse((2.0,3),(2.0,5)) is true, so position
// 3 replaces it.
std::vector<NearestHit> NearestColourIndex::nearest(const LabValue& target, size_t k) const {
    std::vector<std::pair<double, size_t>> best; // (difference, insertion position), a max-heap
    // With k of zero or no entries there is nothing to rank, and the heap is never touched.
    if (k == 0 || entries_.empty()) return {};
    auto worse = [](const std::pair<double, size_t>& x, const std::pair<double, size_t>& y) { return x < y; };
    auto offer = [&](size_t i) {
        const std::pair<double, size_t> hit{ciede2000(target, entries_[i].lab), i};
        if (best.size() < k) {
            best.push_back(hit);
            std::push_heap(best.begin(), best.end(), worse);
        } else if (worse(hit, best.front())) {
            std::pop_heap(best.begin(), best.end(), worse);
            best.back() = hit;
            std::push_heap(best.begin(), best.end(), worse);
        }
    };
    // Pruning starts only once k hits are held. |ΔL| / kMaxSL is a lower bound on ΔE, and every
    // entry further along the same direction differs more in lightness, so the walk in that
    // direction stops. Example: target L 50, worst kept 3.0, entry L 56 gives 6 / 1.7471 ≈ 3.43,
    // so that direction ends.
    auto tooFar = [&](size_t i) {
        return best.size() == k && std::fabs(entries_[i].lab.L - target.L) / kMaxSL > best.front().first;
    };
    // Outwards from the target's lightness, each way until lightness alone is too far.
    const auto start = std::lower_bound(byLightness_.begin(), byLightness_.end(), target.L,
                                        [&](size_t i, double L) { return entries_[i].lab.L < L; });
    auto up = start;
    auto down = start;
    // The loop alternates one step up and one step down, so both sides tighten the bound together.
    // Each side stops for good once it is pruned or runs out.
    while (up != byLightness_.end() || down != byLightness_.begin()) {
        if (up != byLightness_.end()) {
            if (tooFar(*up))
                up = byLightness_.end();
            else
                offer(*up++);
        }
        if (down != byLightness_.begin()) {
            if (tooFar(*(down - 1)))
                down = byLightness_.begin();
            else
                offer(*--down);
        }
    }
    // sort_heap with the same order leaves the hits ascending, nearest first.
    std::sort_heap(best.begin(), best.end(), worse);
    std::vector<NearestHit> hits;
    hits.reserve(best.size());
    // The hits point into entries_, so they stay valid only until the next add call can reallocate
    // it.
    for (const auto& [d, i] : best) hits.push_back({&entries_[i], d});
    return hits;
}

// If the folder is missing or unreadable, the error code turns the iterator into an end iterator
// and the list comes back empty. The extension is compared lower-cased, so ".PCL" files count too.
std::vector<std::string> nearestBookNames(const std::string& programDir) {
    const std::string folder = findFileNoCase(findFileNoCase(programDir, "color"), "Pantone");
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec))
        if (item.is_regular_file(ec) && lower(item.path().extension().string()) == ".pcl")
            names.push_back(item.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> nearestUserLibraryNames(const std::string& programDir) {
    namespace fs = std::filesystem;
    // The root is the colour folder itself. The names are paths relative to it.
    const fs::path root = ColourFolderPath(programDir, "");
    std::vector<std::string> names;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    // The scan stops at the first iteration error, at the end, or once kMaxNearestUserLibraries
    // names are collected.
    for (; !ec && it != end && names.size() < kMaxNearestUserLibraries; it.increment(ec)) {
        // Direct children of the root have depth 0. A folder at depth kMaxNearestUserDepth is
        // listed but not entered.
        if (it.depth() >= kMaxNearestUserDepth) it.disable_recursion_pending();
        std::error_code e2;
        if (!it->is_regular_file(e2) || lower(it->path().extension().string()) != ".ucl") continue;
        fs::path rel = it->path().lexically_relative(root);
        rel.replace_extension();
        names.push_back(rel.generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// For a single built-in name the function returns at once. Otherwise it tries books, then user
// libraries, then a file path. "all" goes through every stage.
bool addNearestLibrary(NearestColourIndex& index, const ColourLibraries& libraries,
                       const std::string& programDir, std::string_view name) {
    const std::string wanted = lower(name);
    const bool all = wanted == "all";
    bool found = false;
    // The comma operator adds and marks the name as found in one statement.
    if (all || wanted == "printer") index.addPrinterGuide(), found = true;
    if (all || wanted == "cvstandard") index.addLibrary(libraries.cvStandard), found = true;
    if (all || wanted == "cvtextile") index.addLibrary(libraries.cvTextile), found = true;
    if (all || wanted == "pt1000") index.addLibrary(libraries.pt1000), found = true;
    if (all || wanted == "pttextile") index.addLibrary(libraries.ptTextile), found = true;
    if (found && !all) return true;

    const std::string folder = findFileNoCase(findFileNoCase(programDir, "color"), "Pantone");
    for (const std::string& stem : nearestBookNames(programDir)) {
        if (!all && lower(stem) != wanted) continue;
        TDTPColorBook book;
        // A book that fails to load is skipped, and it does not count as found.
        if (loadColorBook(findFileNoCase(folder, stem + ".pcl"), book) != ReadStatus::Ok) continue;
        index.addBook(book, stem);
        found = true;
    }
    if (found && !all) return true;

    auto addUser = [&](const std::string& path, const std::string& caption) {
        std::vector<TUserColorRecord> records;
        if (loadUserColorLibrary(path, records) != ReadStatus::Ok) return false;
        index.addUserLibrary(records, caption, &libraries);
        return true;
    };
    for (const std::string& user : nearestUserLibraryNames(programDir)) {
        if (!all && wanted != "user" && lower(user) != wanted) continue;
        // addUser comes first in the "or", so it still runs after an earlier library was found.
        found = addUser(ColourFolderPath(programDir, (user + ".ucl").c_str()), user) || found;
    }
    // "all" and "user" count as known names even when nothing could be loaded.
    if (found || all || wanted == "user") return true;
    // A library file named by its own path.
    const std::filesystem::path file(name);
    std::error_code ec;
    // The path fallback needs a ".ucl" extension in any case and an existing regular file. The
    // file stem becomes the caption.
    if (lower(file.extension().string()) == ".ucl" && std::filesystem::is_regular_file(file, ec))
        return addUser(file.string(), file.stem().string());
    return false;
}

namespace {

// strtod needs text that ends in a NUL, hence the copy. The whole trimmed text must be consumed
// and the result finite, so "12abc" and "1e999" are rejected.
bool parseNumber(std::string_view text, double& out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.empty() || text.size() > 32) return false;
    const std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// The inverse of labOfColour: L*a*b* to the nearest displayable colour.
TColor colourOfLab(const LabValue& lab) {
    // finv undoes the cube-root and linear pieces of the L*a*b* curve. The products give X, Y and
    // Z, with Y on a 0..100 scale.
    const double fy = (lab.L + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
    auto finv = [](double f) { return f > 0.20689 ? f * f * f : (f - 0.13793103) / 7.787; };
    const double Xa = finv(fx) * 96.43, Ya = finv(fy) * 100, Za = finv(fz) * 82.51;
    // Solve the two 3 x 3 matrices of labOfColour in turn.
    auto solve = [](const double(&m)[3][3], const double(&v)[3], double(&x)[3]) {
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        for (int c = 0; c < 3; ++c) {
            double t[3][3];
            for (int r = 0; r < 3; ++r)
                for (int j = 0; j < 3; ++j) t[r][j] = j == c ? v[r] : m[r][j];
            x[c] = (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) -
                    t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                    t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) /
                   det;
        }
    };
    const double adapt[3][3] = {
        {1.0479, 0.0229, -0.0502}, {0.0296, 0.9904, -0.0171}, {-0.0092, 0.0151, 0.7519}};
    const double srgb[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    double xyz[3], rgb[3];
    // The two matrix steps are undone in reverse order: first back to XYZ, then to linear RGB.
    solve(adapt, {Xa, Ya, Za}, xyz);
    solve(srgb, xyz, rgb);
    // Each channel is scaled to 0..1 and clamped, so an L*a*b* value outside the sRGB gamut gives
    // the nearest channel value. Then the sRGB transfer curve is applied and the result rounded to
    // 0..255. For example, 100 gives 255 and 0 gives 0.
    auto encode = [](double v) {
        v = std::clamp(v / 100, 0.0, 1.0);
        v = v > 0.0030402 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : v * 12.92;
        return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return RGB2TColor(encode(rgb[0]), encode(rgb[1]), encode(rgb[2]));
}

} // namespace

bool parseColourQuery(std::string_view text, LabValue& lab, TColor& colour) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!text.empty() && text.front() == '#') {
        // Only the exact form '#' plus six hex digits is taken. Digits may be upper or lower case,
        // so "#FF8000" gives v = 0xFF8000.
        if (text.size() != 7) return false;
        unsigned v = 0;
        for (char ch : text.substr(1)) {
            const int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                          : std::isxdigit(static_cast<unsigned char>(ch))
                              ? std::tolower(static_cast<unsigned char>(ch)) - 'a' + 10
                              : -1;
            if (d < 0) return false;
            v = v << 4 | unsigned(d);
        }
        colour = RGBToTColor(v);
        lab = labOfColour(colour);
        return true;
    }
    // Exactly two commas are required, so "1,2" and "1,2,3,4" are both rejected.
    const size_t c1 = text.find(','), c2 = c1 == std::string_view::npos ? c1 : text.find(',', c1 + 1);
    if (c2 == std::string_view::npos || text.find(',', c2 + 1) != std::string_view::npos) return false;
    LabValue v;
    if (!parseNumber(text.substr(0, c1), v.L) || !parseNumber(text.substr(c1 + 1, c2 - c1 - 1), v.a) ||
        !parseNumber(text.substr(c2 + 1), v.b))
        return false;
    // The range check keeps L in 0..100 and |a|, |b| at or below 200. A value outside that range
    // is rejected rather than clamped.
    if (v.L < 0 || v.L > 100 || std::fabs(v.a) > 200 || std::fabs(v.b) > 200) return false;
    lab = v;
    colour = colourOfLab(v);
    return true;
}

} // namespace kentra
