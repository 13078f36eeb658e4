// Generates the colour libraries and the default palette of data/color from fixed rules (see
// data/color/README.md), through the same writers and readers the program uses.
//
//   make_colour_data <data/color folder> [--samples <test data folder>]
//
// With --samples it also writes small files of every library and palette layout for the tests
// and the fuzz targets.
#include "core/colour/color_data.h"
#include "core/colour/colour_library.h"
#include "core/colour/dtp_color_book.h"
#include "core/colour/palette.h"
#include "core/io/bin_writer.h"
#include "core/io/file_io.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace kentra;

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// CIE L*a*b* (D65) to linear sRGB.
void labToLinear(double L, double a, double b, double out[3]) {
    auto finv = [](double t) {
        const double d = 6.0 / 29.0;
        return t > d ? t * t * t : 3.0 * d * d * (t - 4.0 / 29.0);
    };
    double fy = (L + 16.0) / 116.0;
    double X = 0.95047 * finv(fy + a / 500.0);
    double Y = 1.00000 * finv(fy);
    double Z = 1.08883 * finv(fy - b / 200.0);
    out[0] = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
    out[1] = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
    out[2] = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
}

bool inGamut(const double c[3]) {
    for (int i = 0; i < 3; ++i)
        if (c[i] < -1e-9 || c[i] > 1.0 + 1e-9) return false;
    return true;
}

uint8_t encode(double c) {
    c = std::fmin(1.0, std::fmax(0.0, c));
    double v = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return uint8_t(std::lround(v * 255.0));
}

// CIE LCh(ab) to sRGB; a chroma outside the sRGB gamut is lowered to the largest one inside it.
Rgb lch(double L, double C, double hDegrees) {
    // Degrees become radians, and the hue splits into a* = C·cos h and b* = C·sin h.
    const double h = hDegrees * M_PI / 180.0;
    double lin[3];
    labToLinear(L, C * std::cos(h), C * std::sin(h), lin);
    if (!inGamut(lin)) {
        double lo = 0.0, hi = C;
        // Forty halvings shrink the chroma interval to C/2^40. lo keeps the largest chroma found
        // inside the gamut, and hi keeps the smallest found outside it.
        for (int i = 0; i < 40; ++i) {
            double mid = (lo + hi) / 2.0;
            labToLinear(L, mid * std::cos(h), mid * std::sin(h), lin);
            (inGamut(lin) ? lo : hi) = mid;
        }
        // After the loop, lin still holds the last mid tried, which may be out of gamut.
        // Recomputing at lo gives the chosen colour.
        labToLinear(L, lo * std::cos(h), lo * std::sin(h), lin);
    }
    // encode clamps each channel, so the 1e-9 slack inGamut allows is clipped to 0 or 255.
    return {encode(lin[0]), encode(lin[1]), encode(lin[2])};
}

// Only the number and colour are set here. Callers add a name, code or series afterwards.
TColorLibraryEntry chip(uint8_t number, Rgb c) {
    TColorLibraryEntry e;
    e.number = number;
    e.red = c.r;
    e.green = c.g;
    e.blue = c.b;
    return e;
}

// Our own colour words (CC0): one per 10 degrees of CIE LCh hue from 0, seven for lightness, four for chroma.
const std::array<const char*, 36> kHueWords = {
    "Rose",    "Raspberry", "Crimson", "Red",         "Scarlet",    "Vermilion", "Orange", "Tangerine",
    "Amber",   "Gold",      "Yellow",  "Lemon",       "Chartreuse", "Lime",      "Leaf",   "Green",
    "Emerald", "Jade",      "Mint",    "Teal",        "Turquoise",  "Aqua",      "Cyan",   "Sky",
    "Azure",   "Cobalt",    "Blue",    "Ultramarine", "Indigo",     "Iris",      "Violet", "Purple",
    "Orchid",  "Plum",      "Magenta", "Fuchsia"};
// Indexed by chip index 0..6, in the same order as kStdLight, kTexLight and kBookLight, from
// lightest to darkest.
const std::array<const char*, 7> kLightWords = {"Pale", "Light", "Fair", "Mid", "Deep", "Dark", "Night"};
// Indexed by page % 4 and paired with kStdChroma: Muted is C* 15 and Vivid is C* 60.
const std::array<const char*, 4> kChromaWords = {"Muted", "Soft", "Clear", "Vivid"};

// The shared set behind PT 1000 and CV Standard pages 21..168: 36 hues x 4 chromas, then 4 neutral
// pages, 7 lightness chips each.
constexpr double kStdLight[7] = {90, 80, 70, 60, 50, 40, 30};
constexpr double kStdChroma[4] = {15, 30, 45, 60};
// The neutral pages span more lightness (95 down to 8) than the hue pages (90 down to 30).
constexpr double kNeutralLight[7] = {95, 80, 65, 50, 35, 20, 8};
// Neutral pages: grey, then greys leaning warm, cool and green (C* 6 at these hues).
constexpr double kNeutralHue[4] = {0, 70, 250, 150};
// Paired with kNeutralHue by neutral page. The first page has C* 0, so its hue has no effect and
// it is a true grey.
constexpr double kNeutralChroma[4] = {0, 6, 6, 6};

// pageIndex runs 0..147 and chipIndex 0..6. Below 144, chroma cycles fastest and hue steps every
// four pages. For example, page 37 gives chroma kStdChroma[1] = 30 and hue 9·10 = 90°. Pages
// 144..147 select neutral row n = 0..3.
Rgb standardColour(int pageIndex, int chipIndex) {
    if (pageIndex < 144) return lch(kStdLight[chipIndex], kStdChroma[pageIndex % 4], (pageIndex / 4) * 10.0);
    int n = pageIndex - 144;
    return lch(kNeutralLight[chipIndex], kNeutralChroma[n], kNeutralHue[n]);
}

// The shared set behind PT Textile pages 1..146 and CV Textile pages 1001..1146: 36 hues (5 degrees
// off the standard set) x 4 chromas, then 2 grey pages.
constexpr double kTexLight[7] = {85, 75, 65, 55, 45, 35, 25};
constexpr double kTexChroma[4] = {10, 20, 32, 44};

// This uses the same layout as standardColour, with the hue shifted by 5° and lower chromas. Page
// 37 gives C* 20 at hue 95°. Pages 144 and 145 together hold 14 greys.
Rgb textileColour(int pageIndex, int chipIndex) {
    if (pageIndex < 144)
        return lch(kTexLight[chipIndex], kTexChroma[pageIndex % 4], 5.0 + (pageIndex / 4) * 10.0);
    // k runs 0..13 over the two pages. L* = 96 − k·88/13, so k = 0 gives 96, k = 13 gives 8, and
    // each step is about 6.77.
    int k = (pageIndex - 144) * 7 + chipIndex; // 14 greys from L* 96 down to L* 8
    return lch(96.0 - k * (88.0 / 13.0), 0, 0);
}

// Builds 148 pages keyed from the StandardPage table. Hue pages get names built from the word
// tables, and neutral pages get numeric codes instead.
TPantone1000 makePt1000() {
    TPantone1000 lib;
    auto& pages = lib.MutablePages();
    for (int p = 0; p < 148; ++p) {
        TColorLibraryPage page;
        page.key = StandardPage[size_t(p)];
        for (int c = 0; c < 7; ++c) {
            TColorLibraryEntry e = chip(uint8_t(c + 1), standardColour(p, c));
            if (p < 144) {
                // Light word by chip, chroma word by page % 4, hue word by page / 4. Page 37, chip
                // 0 becomes "Pale Soft Gold".
                e.SetName(std::string(kLightWords[size_t(c)]) + " " + kChromaWords[size_t(p % 4)] + " " +
                          kHueWords[size_t(p / 4)]);
            } else {
                // The code is 9000 + neutral page (1..4)·10 + chip (1..7). Page 144, chip 0 gives
                // 9011, and page 147, chip 6 gives 9047.
                e.code = uint16_t(9000 + (p - 144 + 1) * 10 + c + 1);
            }
            page.entries.push_back(e);
        }
        pages.push_back(std::move(page));
    }
    return lib;
}

// Keys 1..168 are laid out as follows: keys 1–2 hold greys, keys 3–20 hold 18 full-chroma hue
// pages, and keys 21–168 reuse the 148 shared pages.
TStandardColor makeCvStandard() {
    TStandardColor lib;
    auto& pages = lib.MutablePages();
    for (int key = 1; key <= 168; ++key) {
        TColorLibraryPage page;
        page.key = uint16_t(key);
        for (int c = 0; c < 7; ++c) {
            Rgb rgb;
            if (key <= 2) {
                int k = (key - 1) * 7 + c; // 14 greys, white to black
                // k runs 0..13, so L* falls from 100 (white) to 0 (black) in steps of 100/13.
                rgb = lch(100.0 - k * (100.0 / 13.0), 0, 0);
            } else if (key <= 20) {
                // 18 hues every 20 degrees at the largest chroma sRGB holds.
                rgb = lch(85.0 - c * 10.0, 150.0, (key - 3) * 20.0);
            } else {
                // Key 21 maps to shared page 0 and key 168 to shared page 147.
                rgb = standardColour(key - 21, c);
            }
            TColorLibraryEntry e = chip(uint8_t(c + 1), rgb);
            // Code = key·10 + chip number. Key 21, chip 0 gives 211, and the largest code, 1687,
            // fits in uint16_t.
            e.code = uint16_t(key * 10 + c + 1);
            page.entries.push_back(e);
        }
        pages.push_back(std::move(page));
    }
    return lib;
}

// Builds 146 pages keyed keyBase+1 onward. A keyBase of 0 gives keys 1..146, and 1000 gives
// 1001..1146. Lib must offer MutablePages returning a vector of TColorLibraryPage.
template <class Lib> Lib makeTextile(int keyBase) {
    Lib lib;
    auto& pages = lib.MutablePages();
    for (int p = 0; p < 146; ++p) {
        TColorLibraryPage page;
        page.key = uint16_t(keyBase + p + 1);
        for (int c = 0; c < 7; ++c) {
            TColorLibraryEntry e = chip(uint8_t(c + 1), textileColour(p, c));
            // Each chip's series is 11..17 by chip position, and its code repeats the page key.
            e.series = uint16_t(11 + c);
            e.code = page.key;
            page.entries.push_back(e);
        }
        pages.push_back(std::move(page));
    }
    return lib;
}

// The palette layout is: entry 0 black, entry 1 white, entries 2..13 a grey ramp, then 36·6 = 216
// textile chips, then 22 printer colours. Every later slot up to TPalette::kSize is white.
// cvTextile must be the library built with keyBase 1000, because keys are looked up from 1001.
TPalette makePalette(const TTextileColor& cvTextile) {
    TPalette pal;
    pal.SetNormal(0, 0, 0, 0);
    pal.SetNormal(1, 255, 255, 255);
    for (int k = 0; k < 12; ++k) {
        // v = round(k·255/11), so k = 0 gives 0, k = 1 gives 23, and k = 11 gives 255.
        uint8_t v = uint8_t(std::lround(k * 255.0 / 11.0));
        pal.SetNormal(2 + k, v, v, v);
    }
    int i = 14;
    for (int hue = 0; hue < 36; ++hue) {
        // Three vivid chips and three soft ones of each hue.
        const int picks[6][2] = {{3, 2}, {3, 4}, {3, 6}, {1, 1}, {1, 3}, {1, 5}};
        for (const auto& pick : picks) {
            // Key = 1001 + hue·4 + chroma index, matching makeTextile's keys. pick[0] is 3 for C*
            // 44 and 1 for C* 20, and pick[1] is the entry number. For hue 2, pick {3,2} gives key
            // 1012, entry 2.
            int key = 1001 + hue * 4 + pick[0], pi, ei;
            // FindEntry resolves the key and entry number into page and entry indexes for ToRGB.
            cvTextile.FindEntry(key, pick[1], pi, ei);
            // The shifts below take red from bits 16..23, green from bits 8..15 and blue from bits
            // 0..7.
            uint32_t rgb = cvTextile.ToRGB(pi, ei);
            pal.SetCvTextileColor(i++, uint16_t(key), uint8_t(pick[1]), uint8_t(rgb >> 16), uint8_t(rgb >> 8),
                                  uint8_t(rgb));
        }
    }
    for (int k = 0; k < 22; ++k) {
        // Integer scaling spreads the 22 picks over rows 0..35. For example, k = 11 gives row 18
        // and k = 21 gives row 34.
        int row = k * 36 / 22, step = 0, number = 17;
        uint8_t r, g, b;
        TPrinterColor::PositionRGB(row, step, number, r, g, b);
        pal.SetPrinterColor(i++, uint16_t(TPrinterColor::PageOf(row, step)), uint8_t(number), r, g, b);
    }
    // Fills every slot after the printer colours with white, up to kSize.
    for (; i < TPalette::kSize; ++i) pal.SetNormal(i, 255, 255, 255);
    return pal;
}

// The small DTP book: 12 hues every 30 degrees at C* 40 with six chips from L* 85 down to L* 35,
// then 12 greys from L* 95 down to L* 7. It goes through the book's own "make" text form.
constexpr int kBookHues = 12, kBookChips = 6, kBookGreys = 12;
constexpr double kBookLight[kBookChips] = {85, 75, 65, 55, 45, 35};
const char* const kBookTitle = "(Kentra)  Plain Chips";

// Each line reads: order, number, page, a code K101 onward, name, "-", then r, g and b, separated
// by tabs. There are 72 hue chips followed by 12 greys. The index h·3 skips to every third hue
// word, because the words are 10° apart and the book hues are 30° apart; h = 1 gives "Red" at 30°.
std::string plainBookText() {
    std::string text;
    int order = 0;
    auto line = [&](int page, int number, const std::string& name, Rgb c) {
        ++order;
        char buf[200];
        std::snprintf(buf, sizeof buf, "%d\t%d\t%d\tK%03d\t%s\t-\t%d\t%d\t%d\n", order, number, page,
                      100 + order, name.c_str(), c.r, c.g, c.b);
        text += buf;
    };
    for (int h = 0; h < kBookHues; ++h)
        for (int c = 0; c < kBookChips; ++c)
            line(h + 1, c + 1, std::string(kLightWords[size_t(c)]) + " " + kHueWords[size_t(h * 3)],
                 lch(kBookLight[c], 40, h * 30.0));
    // g / 6 places greys 0..5 on page 13 and greys 6..11 on page 14. Their L* runs 95, 87, … down
    // to 7.
    for (int g = 0; g < kBookGreys; ++g)
        line(kBookHues + 1 + g / kBookChips, g % kBookChips + 1, "Grey " + std::to_string(g + 1),
             lch(95.0 - g * 8.0, 0, 0));
    return text;
}

bool makePlainBook(TDTPColorBook& book) {
    // The first row of hues carries the book's marked tag.
    const int made = makeBookFromText(plainBookText(), kBookTitle, 0, kBookChips - 1, book);
    // This succeeds only when every one of the 84 text lines became a book colour.
    return made == kBookHues * kBookChips + kBookGreys;
}

// Writes through saveFileAtomic, then reports the path and size on success or the path on failure.
bool save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (saveFileAtomic(path.string(), bytes) != ReadStatus::Ok) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    std::printf("wrote %s (%zu bytes)\n", path.string().c_str(), bytes.size());
    return true;
}

// Reads a written library back and insists on the same pages.
template <class Lib> bool verify(const Lib& made, const std::vector<uint8_t>& bytes) {
    Lib back;
    // Comparison is done on the ToBytes output rather than on the objects themselves.
    if (!back.LoadFromBytes(bytes.data(), bytes.size()) || back.ToBytes() != made.ToBytes()) {
        std::fprintf(stderr, "%s does not read back\n", made.Caption());
        return false;
    }
    return true;
}

// The sample libraries are full builds trimmed to two pages. The thousand library's second page is
// also cut to 3 entries, so a short page is included. Each layout version passed to ToBytes gets
// its own file. The && chain stops at the first failed save.
bool writeSamples(const std::filesystem::path& dir, const TPalette& palette) {
    std::filesystem::create_directories(dir);
    TPantone1000 pt = makePt1000();
    pt.MutablePages().resize(2);
    pt.MutablePages()[1].entries.resize(3);
    TPantoneTextile ptt = makeTextile<TPantoneTextile>(0);
    ptt.MutablePages().resize(2);
    TStandardColor cvs = makeCvStandard();
    cvs.MutablePages().resize(2);
    TTextileColor cvt = makeTextile<TTextileColor>(1000);
    cvt.MutablePages().resize(2);
    bool ok =
        save(dir / "sample_v300.ptc", pt.ToBytes(300)) && save(dir / "sample_v200.ptc", pt.ToBytes(200)) &&
        save(dir / "sample_v100.ptc", pt.ToBytes(100)) && save(dir / "sample_noheader.ptc", pt.ToBytes(0)) &&
        save(dir / "sample_textile_v300.ptc", ptt.ToBytes(300)) &&
        save(dir / "sample_textile_v200.ptc", ptt.ToBytes(200)) &&
        save(dir / "sample_textile_noheader.ptc", ptt.ToBytes(0)) &&
        save(dir / "sample_standard.cvc", cvs.ToBytes()) && save(dir / "sample_textile.cvc", cvt.ToBytes());

    // Palettes: the current form with texts, a version-100 one and one without header.
    TPalette full = palette;
    // Entries 20 and 21 get a user colour and a book colour with texts, so the current palette
    // form carries its text fields.
    full.SetUserColor(20, ckCvTextile, 1003, 2, 10, 20, 30, "samples.ucl", "Harbour");
    TColorData base;
    base.SetNormal(1, 2, 3);
    full.SetPantoneColor2(21, base, "BK 12", "samples.pcl");
    ok = ok && save(dir / "sample_v110.fcr", full.ToBytes());
    // This form is 'C', 'P', version 100, then every entry in short form.
    BinWriter v100;
    v100.u8('C');
    v100.u8('P');
    v100.u16(100);
    for (int i = 0; i < TPalette::kSize; ++i) palette.GetColorData(i).SaveShortToFile(v100);
    ok = ok && save(dir / "sample_v100.fcr", v100.buffer());
    BinWriter legacy;
    // The headerless form has 8-byte records for entries 1..kLegacyEntries. Each record holds a
    // kind byte (0 for normal, 9 otherwise), then the channels shifted right by 2 (255 becomes
    // 63), then page low and high bytes, the number, and a zero. Page and number are kept only for
    // normal entries.
    for (int i = 1; i <= TPalette::kLegacyEntries; ++i) {
        const TColorData& e = palette.GetColorData(i);
        bool keep = e.BaseKind() == ckNormal;
        uint8_t rec[8] = {uint8_t(keep ? 0 : 9),          uint8_t(e.color.rgbRed >> 2),
                          uint8_t(e.color.rgbGreen >> 2), uint8_t(e.color.rgbBlue >> 2),
                          uint8_t(keep ? e.page : 0),     uint8_t(keep ? e.page >> 8 : 0),
                          uint8_t(keep ? e.number : 0),   0};
        legacy.bytes(rec, 8);
    }
    ok = ok && save(dir / "sample_legacy.fcr", legacy.buffer());

    // Books: the current layout (two hue pages with tags) and one without version field.
    TDTPColorBook book;
    if (!makePlainBook(book)) return false;
    // Keeps only the first two hue pages, which is 12 colours.
    book.colors.resize(2 * kBookChips);
    ok = ok && save(dir / "sample_book_v500.pcl", colorBookBytes(book));
    // The versionless layout is an int32 count followed by each colour.
    BinWriter plain;
    plain.i32(int32_t(book.colors.size()));
    for (const TDTPBookColor& c : book.colors) c.color.SaveToFile(plain, nullptr);
    return ok && save(dir / "sample_book_noversion.pcl", plain.buffer());
}

} // namespace

int main(int argc, char** argv) {
    // Accepts either one folder, or a folder followed by "--samples" and a second folder. Any
    // other argument list exits with code 2.
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--samples")) {
        std::fprintf(stderr, "usage: make_colour_data <data/color folder> [--samples <folder>]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);

    TStandardColor cvStandard = makeCvStandard();
    TTextileColor cvTextile = makeTextile<TTextileColor>(1000);
    TPantone1000 pt1000 = makePt1000();
    TPantoneTextile ptTextile = makeTextile<TPantoneTextile>(0);
    // The palette is built from cvTextile because its chips are looked up there.
    TPalette palette = makePalette(cvTextile);

    auto standardBytes = cvStandard.ToBytes();
    auto textileBytes = cvTextile.ToBytes();
    auto thousandBytes = pt1000.ToBytes();
    auto ptTextileBytes = ptTextile.ToBytes();
    auto paletteBytes = palette.ToBytes();
    TDTPColorBook book, bookBack;
    if (!makePlainBook(book)) return 1;
    auto bookBytes = colorBookBytes(book);
    // Everything is checked before anything is written. The book must read back to identical
    // bytes, each library must round-trip, and the palette must load back equal.
    if (readColorBook(bookBytes.data(), bookBytes.size(), bookBack) != ReadStatus::Ok ||
        colorBookBytes(bookBack) != bookBytes)
        return 1;
    TPalette paletteBack;
    if (!verify(cvStandard, standardBytes) || !verify(cvTextile, textileBytes) ||
        !verify(pt1000, thousandBytes) || !verify(ptTextile, ptTextileBytes) ||
        !paletteBack.LoadFromBytes(paletteBytes.data(), paletteBytes.size()) || !(paletteBack == palette))
        return 1;

    // The && chain stops at the first failed save, so the later files are not written.
    bool ok = save(out / ColourLibraries::kStandardFile, standardBytes) &&
              save(out / ColourLibraries::kTextileFile, textileBytes) &&
              save(out / ColourLibraries::kThousandFile, thousandBytes) &&
              save(out / ColourLibraries::kPtTextileFile, ptTextileBytes) &&
              save(out / "Textile.fcr", paletteBytes);
    std::filesystem::create_directories(out / "Pantone");
    ok = ok && save(out / "Pantone" / "Plain Chips.pcl", bookBytes);
    // The samples reuse the full palette that was written above.
    if (ok && argc == 4) ok = writeSamples(argv[3], palette);
    return ok ? 0 : 1;
}
