/*
 * Checks the pieces of a design upload. These are the upper-cased upload name and whether it is
 * usable, the folder and file paths below Upload, a colour's Lab values, the chain, threading and
 * daily-production texts, and the XML summary built from a Document. They also cover the 320 by
 * 240 upload picture and writeUploadFiles with uploadFormParts, which write a folder and read it
 * back as three multipart parts. smallDesign supplies a one-bar, one-yarn Document whose summary
 * is matched character for character, and the tests that touch disk work in a per-process
 * temporary folder that they remove at the end.
 */
#include "core/upload/design_upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/document/document.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/io/file_io.h"
#include "support/test_paths.h"

namespace kentra {
namespace {

// The name is the file part of the path, with either separator, upper-cased and without ".trc". A
// name that comes out empty, a lone dot, or two dots (as from ".abcd" and "..abcd") is unusable,
// and so is one containing a newline.
TEST(UploadName, FileNamePartWithoutExtensionUpperCased) {
    struct Case {
        const char* fileName;
        const char* name;
        bool usable;
    };
    const Case cases[] = {
        {"C:\\work\\abc.trc", "ABC", true},
        {"/home/u/Mesh-2b.trc", "MESH-2B", true},
        {"abc.trc", "ABC", true},
        {".trc", "", false},
        {"", "", false},
        {"/x/..abcd", "..", false}, // would climb out of the upload folder
        {"/x/.abcd", ".", false},
        // Korean code page: the trail byte 0x61 of the second character is not a letter to upper-case.
        {"/x/\xb0\xa1\x81\x61z.trc", "\xb0\xa1\x81\x61Z", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(uploadName(c.fileName), c.name);
        EXPECT_EQ(uploadNameUsable(uploadName(c.fileName)), c.usable);
    }
    EXPECT_FALSE(uploadNameUsable("a\nb"));
}

// Every path hangs off the program folder as Upload/NAME, holding NAME.xml, NAME_design.jpg and
// NAME_simulation.jpg.
TEST(UploadName, PathsBelowTheProgramFolder) {
    const UploadPaths p = uploadPaths("/opt/k", "ABC");
    EXPECT_EQ(p.folder, "/opt/k/Upload/ABC");
    EXPECT_EQ(p.summary, "/opt/k/Upload/ABC/ABC.xml");
    EXPECT_EQ(p.chart, "/opt/k/Upload/ABC/ABC_design.jpg");
    EXPECT_EQ(p.simulation, "/opt/k/Upload/ABC/ABC_simulation.jpg");
}

TEST(UploadLab, KnownColours) {
    struct Case {
        int32_t color; // 0x00BBGGRR
        int L, a, b;
    };
    const Case cases[] = {
        {0xFFFFFF, 100, 0, 0},
        {0x0000FF, 54, 81, 70},
        {0x808080, 54, 0, 0},
        {0x000000, 0, 0, 0},
    };
    // L, a and b are compared as integers: white is 100/0/0, mid grey 54/0/0, and low-byte red
    // 54/81/70.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        const LabColor lab = labOfColor(c.color);
        EXPECT_EQ(lab.L, c.L);
        EXPECT_EQ(lab.a, c.a);
        EXPECT_EQ(lab.b, c.b);
    }
    // Channels are read red-low: pure blue is not pure red.
    EXPECT_LT(labOfColor(0xFF0000).b, 0);
}

// Each pair becomes a lap whose third field is 0, and courseCount is the number of laps.
Vel barWithLaps(std::vector<std::pair<int, int>> laps) {
    Vel v;
    for (auto [f, s] : laps) v.laps.push_back({f, s, 0});
    v.courseCount = int32_t(v.laps.size());
    return v;
}

TEST(UploadChain, ShortensOnlyAPlainAlternation) {
    struct Case {
        std::vector<std::pair<int, int>> laps;
        int courses;
        const char* text;
    };
    // Four or six laps that only repeat the first two print just those two. Three laps, or a
    // differing fourth lap, print every lap. The number after "=" is the courses argument, not the
    // lap count.
    const Case cases[] = {
        {{{1, 0}, {1, 2}, {1, 0}, {1, 2}}, 16, "1,0 / 1,2 /  =   16 COS"},
        {{{1, 0}, {1, 2}, {1, 0}}, 3, "1,0 / 1,2 / 1,0 /  =   3 COS"},
        {{{1, 0}, {1, 2}}, 2, "1,0 / 1,2 /  =   2 COS"},
        {{{1, 0}, {1, 2}, {1, 0}, {2, 2}}, 4, "1,0 / 1,2 / 1,0 / 2,2 /  =   4 COS"},
        {{{1, 0}, {1, 2}, {1, 0}, {1, 2}, {1, 0}, {1, 2}}, 6, "1,0 / 1,2 /  =   6 COS"},
        {{}, 0, " =   0 COS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(chainText(barWithLaps(c.laps), c.courses), c.text);
    }
}

// Three entries print each entry's count and letter, then the start. A non-empty description
// replaces the whole text. A lone entry whose first field is 2, and an empty list, both print FULL
// with the start.
TEST(UploadThreading, RunsFullOrDescription) {
    Vel v;
    v.threading = {{0, 3, 1, 0}, {0, 1, 0, 0}, {1, 2, 1, 0}};
    EXPECT_EQ(threadingText(v, {}), "3A 1X 2B   START=0");
    v.threadingStart = 5;
    EXPECT_EQ(threadingText(v, CodePageText::fromBytes("2 in 1 out")), "2 in 1 out");
    v.threading = {{2, 7, 1, 0}};
    EXPECT_EQ(threadingText(v, {}), "FULL  START=5");
    v.threading.clear();
    EXPECT_EQ(threadingText(v, {}), "FULL  START=5");
}

TEST(UploadProduction, DailyProductionLine) {
    // 800 * 24 * 60 * 0.85 / 20 * 0.0109361... * 2 = 1070.87...
    EXPECT_EQ(productionText(800, 24, 85, 20, 2), "800 X 24h X 60 X 0.85 / 20 / 91.44 X 2 = 1070.87");
    // Efficiency 90 prints as 0.9 and hours keep their fraction. 33287.67 / 91.44 = 364.039 prints
    // as 364.04, so the result is rounded, not cut, to two places.
    EXPECT_EQ(productionText(500, 22.5, 90, 18.25, 1), "500 X 22.5h X 60 X 0.9 / 18.25 / 91.44 X 1 = 364.04");
}

// The fabric code, yarn name and machine name each hold a character the XML must escape. The
// weight 1234.5678 split over two widths gives 617.284, and the simulated 771.605 is that times
// the fabric cpc 25 over cpc 20.
Document smallDesign() {
    Document d;
    d.mainData.fileName = "C:\\work\\abc.trc";
    d.mainData.fabricCode = CodePageText::fromBytes("K&1");
    d.mainData.barCount = 1;
    d.mainData.courseCount = 4;
    d.mainData.gauge = 28;
    d.mainData.cpc = 20;
    d.mainData.width = 105;
    Yarn y = createDefaultYarn();
    y.maker = CodePageText::fromBytes("\xc7\xd1"); // Korean code page: U+D55C
    y.name = CodePageText::fromBytes("P<40>");
    y.code = CodePageText::fromBytes("C1");
    y.color = 0x0000FF;
    d.velLayer->yarns = {y};
    d.velLayer->bars = {barWithLaps({{1, 0}, {1, 2}, {1, 0}, {1, 2}})};
    d.velLayer->bars[0].threadingStart = 0;
    YarnUse u;
    u.percent = 100;
    u.runInPerRack = 1700;
    u.endsPerBeam = 600;
    u.beamCount = 2;
    u.totalEnds = 1200;
    u.weightPerYard = 1234.5678;
    d.velLayer->yarnUses = {u};
    d.metaData.machineName = CodePageText::fromBytes("M\"1");
    d.metaData.rpm = 800;
    d.metaData.hours = 24;
    d.metaData.efficiency = 85;
    d.metaData.widthCount = 2;
    d.simulationData.fabricWpi = 27.987;
    d.simulationData.fabricCpc = 25;
    d.simulationData.fabricWidth = 54;
    d.simulationData.zoomWhole = 4;
    d.simulationData.zoomTenths = 0;
    return d;
}

TEST(UploadSummary, WholeDocument) {
    const Document d = smallDesign();
    std::string xml;
    ASSERT_EQ(buildUploadSummary(
                  d, "ABC", [](int32_t) { return std::string("Red 032 C"); }, xml),
              UploadResult::Ok);
    const char* expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<project name="ABC" code="K&amp;1">
  <layers>
    <layer name="L1">
      <yarn>
        <idx value="A"/>
        <maker value="한"/>
        <spec value="P&lt;40&gt;"/>
        <code value="C1"/>
        <rgb_color value="255,0,0"/>
        <lab_color value="54/81/70"/>
        <pantone_color value="Red 032 C"/>
      </yarn>
      <ratio value="100"/>
      <mmrack value="1700"/>
      <use value="600"/>
      <beam value="2"/>
      <total value="1200"/>
      <chainlink>
        <course value="1,0 / 1,2 /  =   4 COS"/>
      </chainlink>
      <array value="0"/>
      <inout value="FULL  START=0"/>
    </layer>
  </layers>
  <production>
    <row>
      <wpi value="28"/>
      <cpi value="20"/>
      <width value="105"/>
      <weight_per_width value="617.284"/>
    </row>
    <simulated>
      <wpi value="27.99"/>
      <cpi value="25"/>
      <width value="54"/>
      <weight_per_width value="771.605"/>
    </simulated>
    <quota_per_day value="800 X 24h X 60 X 0.85 / 20 / 91.44 X 2 = 1070.87"/>
    <machine_name value="M&quot;1"/>
    <note value="test"/>
    <magnification_ratio value="4.0"/>
  </production>
</project>
)";
    EXPECT_EQ(xml, expected);
}

TEST(UploadSummary, GroupsWeightsAndNamesNothingWithoutABook) {
    Document d = smallDesign();
    // With one width the weight prints as 4,000,000.000: thousands grouped, three decimals. An
    // empty name function leaves pantone_color empty.
    d.velLayer->yarnUses[0].weightPerYard = 4000000;
    d.metaData.widthCount = 1;
    std::string xml;
    ASSERT_EQ(buildUploadSummary(d, "ABC", {}, xml), UploadResult::Ok);
    EXPECT_NE(xml.find("<weight_per_width value=\"4,000,000.000\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<pantone_color value=\"\"/>"), std::string::npos);
}

TEST(UploadSummary, NearestColourOfTheCurrentBook) {
    namespace fs = std::filesystem;
    // The program's own book: every colour gets a name, the same for the same colour.
    const NearestColourName fromProgram = currentBookNearestName(test::dataDir());
    ASSERT_TRUE(fromProgram);
    EXPECT_FALSE(fromProgram(0x0000FF).empty());
    EXPECT_EQ(fromProgram(0x0000FF), fromProgram(0x0000FE));
    Document d = smallDesign();
    std::string xml;
    ASSERT_EQ(buildUploadSummary(d, "ABC", fromProgram, xml), UploadResult::Ok);
    EXPECT_EQ(xml.find("<pantone_color value=\"\"/>"), std::string::npos);

    // A settings file naming a book that is gone: the first book of its folder takes its place.
    const fs::path dir = fs::temp_directory_path() / ("kentra_book_" + std::to_string(::getpid()));
    fs::create_directories(dir / "books");
    fs::copy_file(fs::path(test::dataDir()) / "color" / "Pantone" / "Plain Chips.pcl",
                  dir / "books" / "mine.pcl");
    std::ofstream(dir / "ColorLibrary.ini")
        << "[PantoneColor]\nFileName=gone.pcl\nDirectoryName=" << (dir / "books").string() << "\n";
    const NearestColourName moved = currentBookNearestName(dir.string());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved(0x00FF00), fromProgram(0x00FF00));
    // No book anywhere (or a damaged one): no names.
    std::ofstream(dir / "books" / "mine.pcl", std::ios::trunc) << "not a book";
    EXPECT_FALSE(currentBookNearestName(dir.string()));
    fs::remove_all(dir);
}

// Two bars with one yarn use, or a use pointing at yarn index 3 when there is one yarn, both fail,
// and xml keeps the text it was given.
TEST(UploadSummary, MissingUseOrYarnFailsWithoutOutput) {
    Document d = smallDesign();
    d.mainData.barCount = 2;
    d.velLayer->bars.push_back(d.velLayer->bars[0]);
    std::string xml = "untouched";
    EXPECT_EQ(buildUploadSummary(d, "ABC", {}, xml), UploadResult::MissingYarnUse);
    d = smallDesign();
    d.velLayer->yarnUses[0].yarnIndex = 3;
    EXPECT_EQ(buildUploadSummary(d, "ABC", {}, xml), UploadResult::MissingYarnUse);
    EXPECT_EQ(xml, "untouched");
}

// From a 400 by 300 source, the 320 by 240 block that starts at (80, 60) becomes the picture; (79,
// 60) lies just outside it.
TEST(UploadPicture, BottomRightBlockAtTopLeft) {
    TCorvanBitmap src;
    ASSERT_TRUE(src.Create(400, 300, nullptr, 24));
    src.SetPixel(80, 60, 0x0000FF);   // first pixel of the bottom-right block
    src.SetPixel(399, 299, 0x00FF00); // last one
    src.SetPixel(79, 60, 0xFF0000);   // just outside
    TCorvanBitmap out;
    ASSERT_TRUE(makeUploadPicture(src, out));
    EXPECT_EQ(out.width(), 320);
    EXPECT_EQ(out.height(), 240);
    EXPECT_EQ(out.bits(), 24);
    EXPECT_EQ(out.GetPixel(0, 0), 0x0000FFu);
    EXPECT_EQ(out.GetPixel(319, 239), 0x00FF00u);

    // A smaller source is repeated over the whole picture: no black strip.
    TCorvanBitmap small;
    ASSERT_TRUE(small.Create(10, 5, nullptr, 24));
    small.FillRect(0x404040, 0, 0, 10, 5);
    small.SetPixel(9, 4, 0xFFFFFF);
    ASSERT_TRUE(makeUploadPicture(small, out));
    EXPECT_EQ(out.GetPixel(9, 4), 0xFFFFFFu);
    // The 10 by 5 source is repeated: 319 % 10 = 9 and 239 % 5 = 4, so the far corner shows the
    // white pixel set at (9, 4).
    EXPECT_EQ(out.GetPixel(319, 239), 0xFFFFFFu);
    EXPECT_EQ(out.GetPixel(10, 4), 0x404040u);
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 7) ASSERT_NE(out.GetPixel(x, y), 0u) << x << "," << y;
}

TEST(UploadFiles, WritesSummaryAndPicturesAndReadsThemBack) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kentra_upload_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Document d = smallDesign();
    ASSERT_TRUE(d.simulationImage.Create(500, 400, nullptr, 24));
    TCorvanBitmap band;
    ASSERT_TRUE(band.Create(100, 50, nullptr, 24));
    const UploadPaths p = uploadPaths(dir.string(), "ABC");
    ASSERT_EQ(writeUploadFiles(d, "ABC", p, band, {}), UploadResult::Ok);
    // Both jpg files come back at the upload picture size of 320 by 240.
    for (const std::string& f : {p.chart, p.simulation}) {
        TCorvanBitmap back;
        ASSERT_TRUE(loadPictureFile(f, back)) << f;
        EXPECT_EQ(back.width(), 320);
        EXPECT_EQ(back.height(), 240);
    }
    std::vector<MultipartFile> parts;
    ASSERT_TRUE(uploadFormParts(p, "ABC", parts));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].field, "project");
    EXPECT_EQ(parts[0].fileName, "ABC.xml");
    EXPECT_EQ(parts[0].contentType, "text/xml");
    EXPECT_EQ(std::string(parts[0].data.begin(), parts[0].data.begin() + 5), "<?xml");
    EXPECT_EQ(parts[1].field, "design");
    EXPECT_EQ(parts[1].fileName, "ABC_design.jpg");
    EXPECT_EQ(parts[2].field, "simulation");
    // The summary part is sent as text/xml, while the picture parts use "jpg".
    EXPECT_EQ(parts[2].contentType, "jpg");

    // A failing design writes nothing; a dot name is refused before anything is touched.
    d.velLayer->yarnUses.clear();
    const UploadPaths q = uploadPaths(dir.string(), "XYZ");
    EXPECT_EQ(writeUploadFiles(d, "XYZ", q, band, {}), UploadResult::MissingYarnUse);
    // The summary fails before anything is written, so the XYZ folder is never created.
    EXPECT_FALSE(fs::exists(q.folder));
    EXPECT_EQ(writeUploadFiles(smallDesign(), "..", uploadPaths(dir.string(), ".."), band, {}),
              UploadResult::BadName);

    // A folder that cannot be made (a file in the way) fails before writing.
    std::ofstream(dir / "Upload" / "FILE") << "x";
    EXPECT_EQ(writeUploadFiles(smallDesign(), "FILE", uploadPaths(dir.string(), "FILE"), band, {}),
              UploadResult::FolderError);
    fs::remove_all(dir);
}

} // namespace
} // namespace kentra
