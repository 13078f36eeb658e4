/*
 * Tests the CIEDE2000 colour difference, the conversion of a TColor to L*a*b*, the parsing of
 * typed colour queries, and the nearest-colour index built from named colour libraries. Each index
 * test builds a ColourLibraries from a data folder and fills a NearestColourIndex through
 * addNearestLibrary. It then calls nearest with a target L*a*b* and a count, and reads back hits
 * in rising deltaE. The results are checked against a full ciede2000 search over every entry,
 * against the rule that one library name gives one source, and against user libraries found by
 * folder name or by file path, where a damaged one adds nothing.
 */
#include "core/colour/colour_difference.h"
#include "core/colour/colour_library.h"
#include "core/colour/colour_nearest.h"
#include "core/colour/user_color_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "support/test_paths.h"

using namespace kentra;

// The 34 pairs published with the CIEDE2000 implementation notes of Sharma, Wu and Dalal (2005),
// with their differences to four decimals. The difference is symmetric, so each pair is also
// checked the other way round.
TEST(ColourDifference, Ciede2000MatchesThePublishedPairs) {
    // One row of the table: two L*a*b* values and the published difference between them.
    struct Pair {
        LabValue one, two;
        double deltaE;
    } pairs[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
        {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
        {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
        {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
        {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
        {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
        {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
        {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    // row numbers the failure messages from 1, in table order.
    int row = 1;
    for (const Pair& p : pairs) {
        // A tolerance of 0.00005 is half a unit in the fourth decimal, so the computed value must
        // round to the published figure.
        EXPECT_NEAR(ciede2000(p.one, p.two), p.deltaE, 0.00005) << "pair " << row;
        EXPECT_NEAR(ciede2000(p.two, p.one), p.deltaE, 0.00005) << "pair " << row << " reversed";
        ++row;
    }
    // Identical colours must give exactly zero, not just a near value; the self-match checks in
    // the index tests compare with 0.0 through EXPECT_EQ and rely on this.
    EXPECT_EQ(ciede2000({40, 10, -20}, {40, 10, -20}), 0.0);
}

TEST(ColourDifference, LabOfColourKeepsTheUploadFigures) {
    // White is the adapted white: L 100 and no colour; black is 0.
    const LabValue white = labOfColour(0xFFFFFF), black = labOfColour(0);
    // Lightness is held to 0.05 while a and b only need to be within 0.5 of zero.
    EXPECT_NEAR(white.L, 100, 0.05);
    EXPECT_NEAR(white.a, 0, 0.5);
    EXPECT_NEAR(white.b, 0, 0.5);
    EXPECT_NEAR(black.L, 0, 1e-5);
    // Pure red (0x0000FF as a TColor) is a warm, saturated colour of middle lightness.
    const LabValue red = labOfColour(0x0000FF);
    EXPECT_NEAR(red.L, 54, 1);
    EXPECT_GT(red.a, 70);
    EXPECT_GT(red.b, 50);
}

TEST(ColourNearest, QueriesParseHexAndLab) {
    // One query text, whether it must parse, and the TColor it must yield when it does; TColor
    // keeps red in the low byte, so "#FF0000" yields 0x0000FF and "#00ff80" yields 0x80FF00.
    struct Case {
        const char* text;
        bool ok;
        TColor colour;
    } cases[] = {
        {"#FF0000", true, 0x0000FF},
        {" #00ff80 ", true, 0x80FF00},
        {"#FFF", false, 0},
        {"#GG0000", false, 0},
        {"100,0,0", true, 0xFFFFFF},
        {"0, 0, 0", true, 0x000000},
        {"50,10", false, 0},
        {"50,1,2,3", false, 0},
        {"101,0,0", false, 0},
        {"50,x,0", false, 0},
        {"", false, 0},
        {"nan,0,0", false, 0},
    };
    for (const Case& c : cases) {
        LabValue lab;
        // colour starts at 0x123456 so that a successful parse must overwrite it; failed cases
        // leave it unchecked.
        TColor colour = 0x123456;
        EXPECT_EQ(parseColourQuery(c.text, lab, colour), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(colour, c.colour) << c.text;
    }
    // A typed L*a*b* of a library colour comes back as that colour.
    LabValue lab;
    TColor colour;
    const LabValue teal = labOfColour(0x8A7A10);
    char text[64];
    // Six decimals must be enough for the typed L*a*b* to map back to exactly 0x8A7A10, so the
    // L*a*b*-to-colour path must invert labOfColour at that precision.
    std::snprintf(text, sizeof text, "%.6f,%.6f,%.6f", teal.L, teal.a, teal.b);
    ASSERT_TRUE(parseColourQuery(text, lab, colour));
    EXPECT_EQ(colour, 0x8A7A10u);
}

TEST(ColourNearest, FindsTheSameColoursAsAFullSearchInEveryLibrary) {
    ColourLibraries libraries(kentra::test::dataDir());
    NearestColourIndex index;
    ASSERT_TRUE(addNearestLibrary(index, libraries, kentra::test::dataDir(), "all"));
    // Printer positions plus the entry counts of the four CV and PT libraries; "all" must give
    // strictly more than this sum.
    const size_t expected = TPrinterColor::kPositions + libraries.cvStandard.EntryCount() +
                            libraries.cvTextile.EntryCount() + libraries.pt1000.EntryCount() +
                            libraries.ptTextile.EntryCount();
    EXPECT_GT(index.size(), expected); // and the book of the Pantone folder

    // Against every colour's difference figured the long way.
    std::vector<const NearestEntry*> all;
    // Asking for index.size() hits returns every entry once whatever the target, so this collects
    // the whole index for the brute-force comparison.
    for (const NearestHit& h : index.nearest({50, 0, 0}, index.size())) all.push_back(h.entry);
    ASSERT_EQ(all.size(), index.size());
    // Black, white, a grey, two mixed colours and pure red in TColor byte order.
    for (TColor probe : {0x000000u, 0xFFFFFFu, 0x2040C0u, 0x10E0E0u, 0x808080u, 0x0000FFu}) {
        const LabValue target = labOfColour(probe);
        std::vector<double> full;
        for (const NearestEntry* e : all) full.push_back(ciede2000(target, e->lab));
        // Sorting gives the ascending list of true distances. The first seven hits must equal it
        // exactly, and because distances are compared rather than entries, ties between different
        // entries at the same distance do not fail the test.
        std::sort(full.begin(), full.end());
        const std::vector<NearestHit> hits = index.nearest(target, 7);
        ASSERT_EQ(hits.size(), 7u);
        for (size_t i = 0; i < hits.size(); ++i)
            EXPECT_DOUBLE_EQ(hits[i].deltaE, full[i]) << probe << " #" << i;
    }
    // A library colour finds itself first, at no difference.
    const TColorLibraryEntry& e = libraries.cvStandard.Page(3).entries.at(2);
    // Page 3, entry 2 of the standard library, converted to L*a*b*, must come back first at
    // exactly zero difference.
    const std::vector<NearestHit> self = index.nearest(labOfColour(e.Color()), 1);
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(self[0].deltaE, 0.0);
    EXPECT_EQ(self[0].entry->colour, e.Color());
}

TEST(ColourNearest, LibrariesAreChosenByName) {
    ColourLibraries libraries(kentra::test::dataDir());
    // Each name picks a single library, and case does not matter ("CVStandard", "cvtextile"), so
    // every hit must carry the same library field.
    for (const char* name : {"printer", "CVStandard", "cvtextile", "pt1000", "pttextile", "plain chips"}) {
        NearestColourIndex index;
        ASSERT_TRUE(addNearestLibrary(index, libraries, kentra::test::dataDir(), name)) << name;
        std::set<std::string> sources;
        for (const NearestHit& h : index.nearest({60, 20, 20}, index.size()))
            sources.insert(h.entry->library);
        EXPECT_EQ(sources.size(), 1u) << name;
    }
    NearestColourIndex none;
    // An unknown name returns false and adds nothing, so nearest on the empty index yields no
    // hits.
    EXPECT_FALSE(addNearestLibrary(none, libraries, kentra::test::dataDir(), "nosuch"));
    EXPECT_TRUE(none.nearest({50, 0, 0}, 5).empty());
}

TEST(ColourNearest, UserLibrariesOfTheColourFolderAndByPath) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps concurrent runs apart, and remove_all clears
    // anything left from an earlier run.
    const fs::path dir = fs::temp_directory_path() / ("kentra_nearest_user_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The swatches subfolder makes the saved library's name a relative path, "swatches/Mill",
    // under the colour folder.
    fs::create_directories(dir / "color" / "swatches");
    std::vector<TUserColorRecord> records(2);
    records[0].name = "Customer red";
    records[0].SetColor(0x2020E0);
    records[1].name = "Sea";
    records[1].SetColor(0xC08020);
    ASSERT_EQ(saveUserColorLibrary((dir / "color" / "swatches" / "Mill.ucl").string(), records), ReadStatus::Ok);
    {
        // Four bytes that do not form a valid library; the file is still listed by name but
        // contributes no entries.
        std::ofstream damaged(dir / "color" / "broken.ucl", std::ios::binary);
        damaged << "\xff\xff\xff\x7f";
    }
    ColourLibraries libraries(dir.string());
    // Names are relative to the colour folder, without the .ucl extension and with forward
    // slashes, and they come in this order.
    EXPECT_EQ(nearestUserLibraryNames(dir.string()), (std::vector<std::string>{"broken", "swatches/Mill"}));

    for (const std::string& name :
         std::vector<std::string>{"user", "SWATCHES/mill", (dir / "color" / "swatches" / "Mill.ucl").string()}) {
        NearestColourIndex index;
        ASSERT_TRUE(addNearestLibrary(index, libraries, dir.string(), name)) << name;
        const std::vector<NearestHit> hits = index.nearest(labOfColour(0x2020E0), 5);
        ASSERT_EQ(hits.size(), 2u) << name; // the damaged library adds nothing
        EXPECT_EQ(hits[0].entry->name, "Customer red");
        // The saved colour is found at exactly zero difference, so saving and loading keeps its
        // value.
        EXPECT_EQ(hits[0].deltaE, 0.0);
        EXPECT_EQ(hits[1].entry->name, "Sea");
    }
    NearestColourIndex index;
    // Naming only the damaged library fails because it adds nothing, and a path to a missing file
    // fails too.
    EXPECT_FALSE(addNearestLibrary(index, libraries, dir.string(), "broken"));
    EXPECT_FALSE(addNearestLibrary(index, libraries, dir.string(), (dir / "nosuch.ucl").string()));
    fs::remove_all(dir);
}
