/*
 * Tests for reading and writing design files. Documents are saved to disk or serialized in memory,
 * read back and compared byte for byte, and checked against the invariants the rest of the program
 * relies on. Helpers wrap writeDesign and openDesignFromMemory, give each test its own temporary
 * folder, and find block offsets by serializing parts of a document on their own. Other cases
 * cover files that are refused or damaged (these must leave the open document untouched and report
 * the byte where reading stopped), older layouts, the preview, picture compression, file names and
 * temporary-file cleanup. The document model, JSON export and fingerprint are checked at the end.
 */
#include "core/document/design_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/document/document_json.h"
#include "core/document/sha256.h"
#include "core/io/file_io.h"
#include "design_fixtures.h"
#include "support/allocation_watch.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

// Owns a unique folder under the system temp directory for one test; the destructor removes it and
// everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kentra-design-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy of the
        // pattern rather than the string's own buffer.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        path_ = ::mkdtemp(buf.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    // The name may contain a subfolder, as in "elsewhere/b.trc"; nothing is created here.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Compression 2 is the default. A failed write is recorded as a test failure, but the buffer is
// still returned so the caller can go on comparing.
std::vector<uint8_t> bytesOf(const Document& d, int compression = 2) {
    BinWriter w;
    EXPECT_TRUE(writeDesign(d, compression, w));
    return w.buffer();
}

// The path stands in for the file's location. Old-layout files take their fileName from it;
// new-layout files keep the name stored inside them.
DesignFileResult openBytes(const std::vector<uint8_t>& b, Document& d, const std::string& path = "/p/x.trc") {
    return openDesignFromMemory(b.data(), b.size(), d, MachineDefaults{}, path);
}

// Every invariant the windows rely on after a load.
void expectSound(const Document& d) {
    // These are ASSERTs inside a void helper, so a failure returns from the helper only. The
    // caller's test is marked failed but keeps running.
    ASSERT_TRUE(d.velLayer);
    ASSERT_GE(d.mainData.barCount, 1);
    ASSERT_LE(d.mainData.barCount, 6);
    ASSERT_GE(d.mainData.courseCount, 1);
    ASSERT_LE(d.mainData.courseCount, 5000);
    // Each bar holds one entry per course in laps, course states, raise flags and force flags, and
    // courseCount must stay within 1..5000.
    ASSERT_EQ(int(d.velLayer->bars.size()), d.mainData.barCount);
    ASSERT_FALSE(d.velLayer->yarns.empty());
    for (const Vel& b : d.velLayer->bars) {
        ASSERT_EQ(int(b.laps.size()), d.mainData.courseCount);
        ASSERT_EQ(b.courseStates.size(), b.laps.size());
        ASSERT_EQ(b.raiseFlags.size(), b.laps.size());
        ASSERT_EQ(b.forceFlags.size(), b.laps.size());
        ASSERT_FALSE(b.threading.empty());
        // Casting to size_t turns a negative index into a huge one, so this single check also
        // rejects negative yarn indices.
        for (const WaleState& w : b.threading) ASSERT_LT(size_t(w.yarnIndex), d.velLayer->yarns.size());
    }
    ASSERT_LT(d.currentBar, d.mainData.barCount);
    ASSERT_EQ(int(d.treatment.records.size()), d.mainData.courseCount);
}

// The offset at which the chart settings block starts in a file of the document.
size_t chartBlockOffset(const Document& d, int compression) {
    // The chart settings and cost are the last two blocks of the file. Writing just those two into
    // a second writer and subtracting its size from the whole file gives the offset where they
    // begin. The compression must match the caller's because the picture before them changes size
    // with it.
    BinWriter w;
    writeDesign(d, compression, w);
    BinWriter tail;
    d.chartSettings.write(tail);
    d.cost.write(tail);
    return w.size() - tail.size();
}

// The offset at which the layer block starts.
size_t layerBlockOffset(const Document& d) {
    // The layer block comes right after the main data and metadata, and those start at the fixed
    // blocks offset. This result does not depend on compression.
    BinWriter head;
    d.mainData.write(head);
    d.metaData.write(head);
    return kDesignBlocksOffset + head.size();
}

} // namespace

// A brand-new default design must survive a save and open unchanged: 2 bars of 16 courses whose
// laps alternate between two patterns, one yarn, and one threading entry per bar.
TEST(DesignFile, NewDefaultDesignRoundTrips) {
    TempFolder dir;
    Document d;
    d.startUp(MachineDefaults{});
    d.newDesign(MachineDefaults{});
    std::string path = dir.file("new.trc");
    ASSERT_TRUE(saveDesign(path, d, 2));
    // Saving also records the destination as the document's file name.
    EXPECT_EQ(d.mainData.fileName, path);

    // Opening has to replace the rich document completely. For example, its simulation picture
    // must end up empty, as a new design's is.
    Document back = fixtures::richDocument(); // something to be replaced
    DesignFileResult r = openDesign(path, back, MachineDefaults{});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.fileVersion, 102);
    expectSound(back);
    ASSERT_EQ(back.velLayer->bars.size(), 2u);
    EXPECT_EQ(back.velLayer->yarns.size(), 1u);
    for (const Vel& b : back.velLayer->bars) {
        ASSERT_EQ(b.laps.size(), 16u);
        for (size_t c = 0; c < 16; ++c)
            EXPECT_EQ(b.laps[c], c % 2 ? (CourseLap{1, 0, 1}) : (CourseLap{2, 3, 2}));
        EXPECT_EQ(b.threading, (std::vector<WaleState>{{0, 1, 1, 0}}));
    }
    EXPECT_EQ(back.guideBarData.formula, d.guideBarData.formula);
    EXPECT_EQ(back.guideBarData.defaultDenier, 40.0);
    EXPECT_TRUE(back.simulationImage.empty());
    EXPECT_EQ(back.currentBar, 0);
}

// Both raw (0) and compressed (2) files must come back with identical bytes when the document read
// is written again. That shows no block loses or changes a field.
TEST(DesignFile, EveryBlockRoundTripsByteForByte) {
    for (int compression : {0, 2}) {
        Document d = fixtures::richDocument();
        std::vector<uint8_t> first = bytesOf(d, compression);
        ASSERT_GT(first.size(), kDesignBlocksOffset);
        int32_t version;
        // The version is the first 4-byte word, copied in host byte order.
        std::memcpy(&version, first.data(), 4);
        EXPECT_EQ(version, 102);
        EXPECT_TRUE(
            std::all_of(first.begin() + 24004, first.begin() + 25000, [](uint8_t b) { return b == 0; }));

        Document back;
        back.startUp(MachineDefaults{});
        ASSERT_TRUE(openBytes(first, back).ok());
        expectSound(back);
        EXPECT_EQ(bytesOf(back, compression), first) << compression;
        EXPECT_EQ(back.velLayer->yarns[1].image, d.velLayer->yarns[1].image);
        EXPECT_EQ(back.mainData.note, d.mainData.note);
        EXPECT_EQ(back.treatment.records, d.treatment.records);
        EXPECT_EQ(back.chartSettings.el[0].text, "(10 12) * 2");
        EXPECT_EQ(back.cost.exchangeRate, 1300);
        ASSERT_EQ(back.simulationImage.pixelBytes(), d.simulationImage.pixelBytes());
        EXPECT_EQ(0, std::memcmp(back.simulationImage.pixels(), d.simulationImage.pixels(),
                                 d.simulationImage.pixelBytes()));
    }
}

// The preview is the simulation picture scaled to 80 × 100. A solid 200 × 300 picture of colour
// (10, 20, 30) must therefore give 24000 preview bytes repeating that colour.
TEST(DesignFile, PreviewIsTheStretchedSimulationPicture) {
    Document d = fixtures::richDocument();
    TCorvanBitmap solid;
    solid.Create(200, 300, nullptr, 24);
    for (size_t i = 0; i < solid.pixelBytes(); i += 3) {
        solid.pixels()[i] = 10;
        solid.pixels()[i + 1] = 20;
        solid.pixels()[i + 2] = 30;
    }
    d.simulationImage = solid;
    std::vector<uint8_t> b = bytesOf(d);
    // Each 3-byte pixel starts at an offset 4 + 3k; the first and third byte of every pixel are
    // checked.
    for (size_t i = 4; i < 24004; i += 3) {
        ASSERT_EQ(b[i], 10);
        ASSERT_EQ(b[i + 2], 30);
    }
    TempFolder dir;
    std::string path = dir.file("p.trc");
    ASSERT_EQ(saveFileAtomic(path, b), ReadStatus::Ok);
    TCorvanBitmap preview;
    MainData record;
    // readPreview reads only the preview and the main data record from the file, without a
    // Document.
    DesignFileResult r = readPreview(path, &preview, record, MachineDefaults{});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(preview.width(), 80);
    EXPECT_EQ(preview.height(), 100);
    EXPECT_EQ(0, std::memcmp(preview.pixels(), b.data() + 4, 24000));
    EXPECT_EQ(record.note, d.mainData.note);
    EXPECT_EQ(record.gauge, 32);
}

// The open document's file name is the one stored at save time, not the copy's path. Here the file
// was saved as a.trc and opened from elsewhere/b.trc.
TEST(DesignFile, FileNameComesFromTheFile) {
    TempFolder dir;
    Document d = fixtures::richDocument();
    std::string saved = dir.file("a.trc");
    ASSERT_TRUE(saveDesign(saved, d, 0));
    fs::create_directory(dir.path() / "elsewhere");
    std::string copy = dir.file("elsewhere/b.trc");
    fs::copy_file(saved, copy);
    Document back;
    ASSERT_TRUE(openDesign(copy, back, MachineDefaults{}).ok());
    EXPECT_EQ(back.mainData.fileName, saved);
}

// Each case is input that must be turned down before anything is replaced. The current bar and
// every serialized byte of the document must stay as they were, and the result must give both the
// status and the text shown to the user.
TEST(DesignFile, RefusedAndUnreadableFilesChangeNothingAndSayWhy) {
    Document d = fixtures::richDocument();
    std::vector<uint8_t> before = bytesOf(d);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ReadStatus status;
        ReadFailure failure;
        const char* text;
    } cases[] = {
        {"version 103",
         {103, 0, 0, 0, 1, 2, 3},
         ReadStatus::VersionError,
         {ReadProblem::Newer, 103},
         "written by a newer version of the program (file version 103)"},
        {"huge version",
         {0xFF, 0xFF, 0xFF, 0x7F},
         ReadStatus::Damaged,
         {ReadProblem::WrongKind, 0},
         "not a design file"},
        {"PNG picture",
         {0x89, 'P', 'N', 'G', 13, 10, 26, 10},
         ReadStatus::Damaged,
         {ReadProblem::WrongKind, 0},
         "not a design file"},
        {"version 0",
         {0, 0, 0, 0, 9, 9},
         ReadStatus::Damaged,
         {ReadProblem::WrongKind, 0},
         "not a design file"},
        {"negative version",
         {0xFF, 0xFF, 0xFF, 0xFF},
         ReadStatus::Damaged,
         {ReadProblem::WrongKind, 0},
         "not a design file"},
        {"too short", {102, 0}, ReadStatus::Damaged, {ReadProblem::CutOff, 2}, "cut off at byte 2"},
        {"empty", {}, ReadStatus::Damaged, {ReadProblem::Empty, 0}, "the file is empty"},
        {"cut in the preview",
         {102, 0, 0, 0, 1, 2, 3, 4, 5},
         ReadStatus::Damaged,
         {ReadProblem::CutOff, 9},
         "cut off at byte 9"},
    };
    // currentBar is set to 2 before every case so that any open that touched the document would
    // show up.
    for (const Case& c : cases) {
        d.currentBar = 2;
        DesignFileResult r = openBytes(c.bytes, d);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.failure.problem, c.failure.problem) << c.what;
        EXPECT_EQ(r.failure.offset, c.failure.offset) << c.what;
        EXPECT_EQ(readProblemText(r.failure), c.text) << c.what;
        EXPECT_FALSE(r.replaced) << c.what;
        EXPECT_EQ(d.currentBar, 2) << c.what;
        EXPECT_EQ(bytesOf(d), before) << c.what;
    }
    // A version word alone (103 here) is enough for the result to report the file's version.
    EXPECT_EQ(openBytes({103, 0, 0, 0}, d).fileVersion, 103);

    TempFolder dir;
    // Failures at the file level come with their own problems: no such path, a folder where a file
    // was expected, and a file of zero length.
    const DesignFileResult missing = openDesign(dir.file("none.trc"), d, MachineDefaults{});
    EXPECT_EQ(missing.status, ReadStatus::CannotOpen);
    EXPECT_EQ(readProblemText(missing.failure), "no such file");
    fs::create_directory(dir.path() / "folder.trc");
    EXPECT_EQ(openDesign(dir.file("folder.trc"), d, MachineDefaults{}).failure.problem, ReadProblem::Folder);
    std::ofstream(dir.file("empty.trc")).close();
    EXPECT_EQ(openDesign(dir.file("empty.trc"), d, MachineDefaults{}).failure.problem, ReadProblem::Empty);
    EXPECT_EQ(bytesOf(d), before);
}

// Damage found after the header must name its offset. A file cut short is still loaded as far as
// it goes (replaced is true), and the offset reported is the file's length.
TEST(DesignFile, DamageFoundInTheBlocksNamesItsByte) {
    Document src = fixtures::richDocument();
    std::vector<uint8_t> b = bytesOf(src);
    // Cut inside the layer block: read as far as it goes, the end of the file is where it broke.
    std::vector<uint8_t> cut(b.begin(), b.end() - 40);
    Document d;
    d.startUp(MachineDefaults{});
    DesignFileResult r = openBytes(cut, d);
    EXPECT_EQ(r.status, ReadStatus::Damaged);
    EXPECT_TRUE(r.replaced);
    EXPECT_EQ(r.failure.problem, ReadProblem::CutOff);
    EXPECT_EQ(r.failure.offset, cut.size());
    // A negative yarn count right after the layer block's version and repeat width.
    std::vector<uint8_t> bad = b;
    // The layer block starts with two 4-byte words, so its yarn count begins 8 bytes in. Setting
    // all four of its bytes to 0xFF reads as -1.
    const size_t layer = layerBlockOffset(src);
    bad[layer + 8] = 0xFF, bad[layer + 9] = 0xFF, bad[layer + 10] = 0xFF, bad[layer + 11] = 0xFF;
    r = openBytes(bad, d);
    EXPECT_EQ(r.failure.problem, ReadProblem::BadValue);
    EXPECT_EQ(r.failure.offset, layer + 8);
    EXPECT_EQ(readProblemText(r.failure), "damaged at byte " + std::to_string(layer + 8));
}

// Files of versions 100 and 101 are the current layout with the trailing blocks missing. The
// version is made by cutting a current file and overwriting the low byte of its version word; 102
// fits in that one byte.
TEST(DesignFile, OlderNewLayoutVersions) {
    // Version 100: no chart settings, no cost block. The chart keeps its settings, the cost is reset.
    Document src = fixtures::richDocument();
    std::vector<uint8_t> b = bytesOf(src);
    b.resize(chartBlockOffset(src, 2));
    b[0] = 100;
    Document d;
    d.startUp(MachineDefaults{});
    // These live values show which settings a version-100 file keeps from the open document (the
    // chart settings) and which it resets (the cost, back to CostData defaults).
    d.chartSettings.zoom = 1;
    d.chartSettings.el[3].text = "live";
    d.cost.exchangeRate = 999;
    DesignFileResult r = openBytes(b, d);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.fileVersion, 100);
    EXPECT_EQ(d.chartSettings.zoom, 1);
    EXPECT_EQ(d.chartSettings.el[3].text, "live");
    EXPECT_EQ(d.cost.exchangeRate, CostData{}.exchangeRate);
    EXPECT_EQ(d.velLayer->bars.size(), 3u);

    // Version 101 reads the chart settings but no cost block.
    b = bytesOf(src);
    BinWriter costTail;
    src.cost.write(costTail);
    // Only the cost block is cut off, so the chart settings are read from the file; in the rich
    // document the zoom is 2.
    b.resize(b.size() - costTail.size());
    b[0] = 101;
    d.cost.exchangeRate = 999;
    ASSERT_TRUE(openBytes(b, d).ok());
    EXPECT_EQ(d.chartSettings.zoom, 2);
    EXPECT_EQ(d.cost.exchangeRate, CostData{}.exchangeRate);
}

// Builds a version-100 file by hand, word by word, with one bar of three courses whose data
// carries no raise or force flags. Reading it must give that bar three zero flags of each kind.
// The course states must come from the three words 1500, 1600 and 1700, with the other two fields
// of each state set to 0 and 100.
TEST(DesignFile, BarBlockVersion1GetsZeroFlags) {
    Document src;
    src.startUp(MachineDefaults{});
    BinWriter w;
    w.i32(100);
    w.padTo(kDesignBlocksOffset);
    src.mainData.courseCount = 3;
    src.mainData.barCount = 1;
    src.mainData.write(w);
    src.metaData.write(w);
    w.i32(2);  // layer version
    w.i32(12); // repeatNeedles
    w.i32(1);
    writeYarn(w, createDefaultYarn());
    w.i32(0); // uses
    w.i32(1); // bars
    w.i32(1);
    w.i32(0);
    w.i32(3);
    w.i32(0);
    w.u8(1);
    w.i32(3);
    for (int c = 0; c < 3; ++c) {
        w.i32(1);
        w.i32(0);
        w.i32(1);
    }
    w.i32(1);
    w.i32(1);
    w.i32(0);
    w.i32(4);
    w.u8(1);
    w.u8(0);
    w.i32(3);
    w.i32(1500);
    w.i32(1600);
    w.i32(1700);
    w.u8(1); // repeatByOptimization
    src.treatment.write(w);
    src.guideBarData.write(w);
    src.simulationData.write(w);
    // A single zero byte is the picture flag for "no simulation picture".
    w.u8(0);
    // Opening into a rich document shows that the hand-built file replaces all of it and still
    // passes expectSound with 1 bar and 3 courses.
    Document d = fixtures::richDocument();
    ASSERT_TRUE(openBytes(w.buffer(), d).ok());
    expectSound(d);
    const Vel& bar = d.velLayer->bars[0];
    EXPECT_EQ(bar.raiseFlags, std::vector<uint8_t>(3, 0));
    EXPECT_EQ(bar.forceFlags, std::vector<uint8_t>(3, 0));
    EXPECT_EQ(bar.courseStates[2], (CourseState2{1700, 0, 100}));
    EXPECT_EQ(bar.threadingLength(), 4);
}

// Old-layout files (versions 50, 4, 3, 2 and 1 from the fixtures) store a yarn run per bar.
// Reading them must merge identical runs into one shared yarn table and convert old settings to
// current fields.
TEST(DesignFile, OldLayoutSharesYarnsAndConvertsSettings) {
    using fixtures::OldBar;
    using fixtures::OldRun;
    OldBar a, b;
    a.laps = {{1, 0, 1}, {1, 2, 1}};
    b.laps = {{2, 3, 2}, {1, 0, 1}};
    a.runs = {
        {3, 0x0000FF, 50.0, 24, 1, 1, 2, 1}, {0, 0x123456, 1.0, 1, 1, 0, 0, 0}, {1, 0, 40, 20, 0, 0, 0, 0}};
    b.runs = {{4, 0x0000FF, 50.0, 24, 1, 1, 2, 0}};
    a.runIns = {1600, 1650};
    b.runIns = {1700};
    TCorvanBitmap image = fixtures::fabricPicture(30, 20);
    for (int version : {50, 4, 3, 2, 1}) {
        std::vector<uint8_t> file = fixtures::oldFile(version, {a, b}, 2, &image);
        Document d = fixtures::richDocument();
        d.metaData.machineName = CodePageText::fromBytes("live");
        DesignFileResult r = openBytes(file, d, "/old/path.trc");
        ASSERT_TRUE(r.ok()) << version;
        expectSound(d);
        const VelLayer& l = *d.velLayer;
        // Bar a's first run and bar b's run share one yarn; the zero-needle run is dropped.
        ASSERT_EQ(l.yarns.size(), 2u) << version;
        EXPECT_EQ(l.bars[0].threading.size(), 2u);
        EXPECT_EQ(l.bars[0].threading[0].yarnIndex, l.bars[1].threading[0].yarnIndex);
        EXPECT_EQ(l.yarns[size_t(l.bars[0].threading[0].yarnIndex)].material, 1);
        EXPECT_EQ(l.yarns[size_t(l.bars[0].threading[0].yarnIndex)].opticalProperty, 2);
        // Threading marks are read only from version 2 files on; older files give 0.
        EXPECT_EQ(l.bars[0].threading[0].mark, version >= 2 ? 1 : 0);
        EXPECT_EQ(l.bars[0].courseStates[1], (CourseState2{1650, 0, 100}));
        // Bar b stores only one value (1700), so its second course takes that last value: 1700, 0,
        // 100.
        EXPECT_EQ(l.bars[1].courseStates[1], (CourseState2{1700, 0, 100})); // grown by the resize
        EXPECT_EQ(l.repeatNeedles, 4);                                      // LCM(4, 4)
        EXPECT_EQ(l.repeatByOptimization, 1);
        EXPECT_EQ(d.mainData.fileName, "/old/path.trc");
        EXPECT_EQ(d.mainData.note.bytes(), "");
        EXPECT_EQ(d.mainData.gauge, 28);
        EXPECT_EQ(d.mainData.cpc, 19.5);
        EXPECT_EQ(d.simulationData.fabricWpi, 14);
        // The fabric width is derived from the gauge and the wales per inch: 28 × 60 / 14 = 120.
        EXPECT_EQ(d.simulationData.fabricWidth, 28 * 60.0 / 14);
        EXPECT_EQ(d.simulationData.tilesAcross, 3);
        EXPECT_EQ(d.simulationData.background, 0x445566);
        EXPECT_EQ(d.simulationData.zoomWhole, 3);
        EXPECT_EQ(d.treatment.method, TreatmentSettings::LoopRaising);
        // Of the versions tested, only 50 stores a machine name (version 5 or higher). The others
        // leave the open document's name as it was.
        EXPECT_EQ(d.metaData.machineName.bytes(), version >= 5 ? "old machine" : "live");
        ASSERT_EQ(d.simulationImage.width(), 30) << version;
        EXPECT_EQ(0, std::memcmp(d.simulationImage.pixels(), image.pixels(), image.pixelBytes()));
    }
    // Legacy yarn entries come first in the table and match like any other yarn.
    std::vector<uint8_t> file = fixtures::oldFile(50, {a}, 2, nullptr, 2);
    Document d;
    ASSERT_TRUE(openBytes(file, d).ok());
    EXPECT_EQ(d.velLayer->yarns.size(), 4u);
    EXPECT_EQ(d.velLayer->yarnUses.size(), 2u);
    EXPECT_EQ(d.velLayer->yarnUses[1].yarnIndex, 1);
    EXPECT_EQ(d.velLayer->yarns[0].count, 30.0);
}

// Previewing an old-layout file reads only the picture and leaves the caller's main data record
// alone. The note set to "unchanged" must come through untouched.
TEST(DesignFile, OldFilePreviewLeavesTheOpenDesignAlone) {
    fixtures::OldBar a;
    a.laps = {{1, 0, 1}};
    a.runs = {{2, 1, 40, 20, 1, 0, 0, 0}};
    TCorvanBitmap image = fixtures::fabricPicture(160, 200);
    // A 160 × 200 picture halves exactly to the 80 × 100 preview size.
    std::vector<uint8_t> file = fixtures::oldFile(50, {a}, 1, &image);
    TCorvanBitmap preview;
    MainData record;
    record.note = CodePageText::fromBytes("unchanged");
    DesignFileResult r = readPreviewFromMemory(file.data(), file.size(), &preview, record, MachineDefaults{});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.fileVersion, 50);
    EXPECT_EQ(preview.width(), 80);
    EXPECT_EQ(record.note.bytes(), "unchanged");
    // Every second pixel of every second row.
    TCorvanBitmap expected;
    buildPreview(image, expected);
    EXPECT_EQ(0, std::memcmp(preview.pixels(), expected.pixels(), expected.pixelBytes()));
}

// With compression 2, a picture whose stream would not shrink is stored as raw pixel bytes with
// its length word. Noise pictures must keep their raw length, while fabric pictures must shrink.
TEST(DesignFile, IncompressiblePictureIsStoredRaw) {
    struct Case {
        TCorvanBitmap image;
        bool shrinks;
    } cases[] = {{fixtures::noisePicture(64, 48), false},
                 {fixtures::fabricPicture(64, 48), true},
                 // Large enough for the stream to be written in several pieces.
                 {fixtures::noisePicture(401, 300), false},
                 {fixtures::fabricPicture(401, 300), true}};
    for (Case& c : cases) {
        BinWriter w;
        writeSimulationImage(w, c.image, 2);
        // The layout checked here is: a flag byte of 1, a width word, a height word, the
        // compression code byte and a 4-byte length, which add up to 10 bytes before the length.
        // After these come exactly that many bytes.
        BinReader r(w.buffer());
        EXPECT_EQ(r.u8(), 1);
        EXPECT_EQ(r.i32(), c.image.width());
        EXPECT_EQ(r.i32(), c.image.height());
        EXPECT_EQ(r.u8(), 2);
        int32_t n = r.i32();
        const int32_t s = int32_t(c.image.pixelBytes());
        if (c.shrinks) {
            EXPECT_LT(n, s);
        } else {
            EXPECT_EQ(n, s);
            EXPECT_EQ(0, std::memcmp(w.buffer().data() + r.pos(), c.image.pixels(), size_t(s)));
        }
        EXPECT_EQ(r.remaining(), size_t(n));
        // The same bytes as the stepwise pixel block writer.
        BinWriter reference;
        writePixelBlock(reference, c.image.pixels(), c.image.pixelBytes(), 2);
        // From the length word on (offset 10), the picture writer's output must match
        // writePixelBlock's output for the same pixels.
        EXPECT_TRUE(
            std::equal(reference.buffer().begin(), reference.buffer().end(), w.buffer().begin() + 10));
        TCorvanBitmap back;
        BinReader rr(w.buffer());
        ASSERT_TRUE(readSimulationImage(rr, back));
        EXPECT_EQ(0, std::memcmp(back.pixels(), c.image.pixels(), size_t(s)));
    }
    // Only 24-bit pictures are stored; others give "no image".
    TCorvanBitmap grey;
    grey.Create(8, 8, nullptr, 8);
    BinWriter w;
    writeSimulationImage(w, grey, 2);
    EXPECT_EQ(w.buffer(), std::vector<uint8_t>{0});
}

// Damaged input must come back as an error and never crash. Every prefix of a good file must also
// leave a document that passes expectSound.
TEST(DesignFile, DamagedFilesAreReadErrorsNeverCrashes) {
    Document src = fixtures::richDocument();
    std::vector<uint8_t> good = bytesOf(src);
    // Every cut through the blocks; a cut file keeps what it had and defaults the rest.
    for (size_t cut = 4; cut < good.size(); cut += (cut < 25100 ? 97 : 13)) {
        std::vector<uint8_t> b(good.begin(), good.begin() + long(cut));
        Document d = fixtures::richDocument(6, 40);
        DesignFileResult r = openBytes(b, d);
        EXPECT_EQ(r.status, ReadStatus::Damaged) << cut;
        expectSound(d);
    }
    // Counts and sizes the file cannot hold, in the layer block and the picture header.
    BinWriter head;
    head.i32(102);
    head.padTo(kDesignBlocksOffset);
    src.mainData.write(head);
    src.metaData.write(head);
    struct Case {
        const char* what;
        std::vector<int32_t> words;
    } cases[] = {
        {"negative yarn count", {2, 12, -1}},
        {"huge yarn count", {2, 12, 0x7FFFFFFF}},
        {"huge use count", {2, 12, 0, 0x7FFFFFFF}},
        {"huge bar count", {2, 12, 0, 0, 0x7FFFFFFF}},
        {"huge lap count", {2, 12, 0, 0, 1, 4, 0, 16, 0, 0x101, 0x7FFFFFF0}},
    };
    for (const Case& c : cases) {
        BinWriter w = head;
        for (int32_t v : c.words) w.i32(v);
        Document d = fixtures::richDocument();
        EXPECT_EQ(openBytes(w.buffer(), d).status, ReadStatus::Damaged) << c.what;
        expectSound(d);
    }
    // These picture headers must all fail and leave the picture empty. They include negative
    // sizes, raw pixels beyond the end (40000 × 40000 × 3 is 4.8 GB), a stream too short for its
    // size, the unsupported code 1 and a negative length. The 16 zero bytes after each header keep
    // the input from simply ending at the header.
    struct ImageCase {
        const char* what;
        int32_t width, height;
        int code;
        int32_t n;
    } images[] = {
        {"negative width", -1, 10, 0, 0},
        {"raw picture past the end", 40000, 40000, 0, 0},
        {"stream that cannot expand that far", 40000, 40000, 2, 10},
        {"compression code 1", 1, 1, 1, 0},
        {"negative stream length", 2, 2, 2, -5},
    };
    for (const ImageCase& c : images) {
        BinWriter w;
        w.u8(1);
        w.i32(c.width);
        w.i32(c.height);
        w.u8(uint8_t(c.code));
        w.i32(c.n);
        w.zeros(16);
        BinReader r(w.buffer());
        TCorvanBitmap img;
        EXPECT_FALSE(readSimulationImage(r, img)) << c.what;
        EXPECT_TRUE(img.empty()) << c.what;
    }
    // A stream that does not expand to the picture leaves it out but keeps the reader in step.
    BinWriter w;
    w.u8(1);
    w.i32(4);
    w.i32(4);
    w.u8(2);
    w.i32(6);
    w.bytes("garbag", 6);
    w.i32(77);
    BinReader r(w.buffer());
    TCorvanBitmap img;
    EXPECT_TRUE(readSimulationImage(r, img));
    EXPECT_TRUE(img.empty());
    EXPECT_EQ(r.i32(), 77);
}

// Kinds 0 to 3 add their extension to a bare name, and any other kind gives an empty result. A
// name that already has a dot, even a trailing one, comes back unchanged whatever the kind.
TEST(DesignFile, CompleteFileName) {
    struct Case {
        const char* name;
        int kind;
        const char* expected;
    } cases[] = {{"design", 0, "design.trc"}, {"a", 1, "a.cvx"}, {"a", 2, "a.cvf"},
                 {"a", 3, "a.lmt"},           {"a", 4, ""},      {"a", -1, ""},
                 {"x.bin", 0, "x.bin"},       {"x.", 7, "x."}};
    for (const Case& c : cases) EXPECT_EQ(completeFileName(c.name, c.kind), c.expected) << c.name << c.kind;
}

// A failed save must leave the disk as it was. Compression 1 creates no file at all, and a missing
// folder leaves the existing file at its old size.
TEST(DesignFile, SaveRefusesUnknownCompressionAndUnwritableFolders) {
    TempFolder dir;
    Document d = fixtures::richDocument();
    std::string path = dir.file("x.trc");
    EXPECT_FALSE(saveDesign(path, d, 1));
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(saveDesign(path, d, 2));
    auto size = fs::file_size(path);
    EXPECT_FALSE(saveDesign(dir.file("missing/x.trc"), d, 2));
    EXPECT_EQ(fs::file_size(path), size);
    // A temporary file left by an interrupted save is cleaned by the next save of that name;
    // other files are left alone.
    std::ofstream(dir.file(".x.trc.0123456789abcdef.tmp")) << "stale";
    std::ofstream(dir.file(".y.trc.0123456789abcdef.tmp")) << "other";
    ASSERT_TRUE(saveDesign(path, d, 2));
    EXPECT_FALSE(fs::exists(dir.file(".x.trc.0123456789abcdef.tmp")));
    EXPECT_TRUE(fs::exists(dir.file(".y.trc.0123456789abcdef.tmp")));
}

// Bar counts are clamped to 1..6 and course counts to 1..5000. After a change of bar count the
// current bar is the last one, so setting 4 bars makes it 3. Setting the count it already has
// returns false.
TEST(DocumentModel, BarAndCourseCountEditsAndNew) {
    Document d;
    d.startUp(MachineDefaults{});
    EXPECT_EQ(d.currentBar, 0);
    EXPECT_TRUE(d.setBarCount(4));
    EXPECT_EQ(d.currentBar, 3); // "GB 1" in the GB naming
    expectSound(d);
    EXPECT_FALSE(d.setBarCount(4));
    struct Case {
        int entered, bars;
    } bars[] = {{9, 6}, {0, 1}, {-3, 1}, {2, 2}};
    for (const Case& c : bars) {
        d.setBarCount(c.entered);
        EXPECT_EQ(d.mainData.barCount, c.bars);
        EXPECT_EQ(int(d.velLayer->bars.size()), c.bars);
        EXPECT_EQ(d.currentBar, c.bars - 1);
    }
    d.setCourseCount(7000);
    EXPECT_EQ(d.mainData.courseCount, 5000);
    EXPECT_EQ(d.velLayer->courseCount(), 5000);
    d.setCourseCount(0);
    EXPECT_EQ(d.velLayer->courseCount(), 1);

    // newDesign on a filled document must reset every block: yarns, notes, descriptions, picture,
    // machine name, treatment and cost.
    d = fixtures::richDocument();
    MachineDefaults md;
    md.bar = 3;
    md.course = 8;
    d.newDesign(md);
    expectSound(d);
    EXPECT_EQ(d.currentBar, 0);
    EXPECT_EQ(d.velLayer->yarns.size(), 1u);
    EXPECT_EQ(d.mainData.note.bytes(), "");
    EXPECT_EQ(d.guideBarData.inOutDescription[2].bytes(), "");
    EXPECT_TRUE(d.simulationImage.empty());
    EXPECT_EQ(d.metaData.machineName.bytes(), "");
    EXPECT_EQ(d.treatment.method, TreatmentSettings::None);
    EXPECT_EQ(d.cost.exchangeRate, CostData{}.exchangeRate);
}

// Known SHA-256 digests of "abc", the empty input and a million 'a' characters check the digest
// before it is used to fingerprint pictures in the JSON.
TEST(DocumentJson, KeysAndDigests) {
    EXPECT_EQ(sha256Hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    std::string million(1000000, 'a');
    EXPECT_EQ(sha256Hex(million.data(), million.size()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    Document d = fixtures::richDocument();
    JsonWriter j(false);
    documentToJson(d, 102, j);
    const std::string& s = j.str();
    for (const char* key :
         {"\"fileVersion\":102", "\"mainData\":{", "\"metaData\":{", "\"repeatNeedles\":24",
          "\"repeatByOptimization\":0", "\"yarns\":[", "\"yarnUses\":[", "\"bars\":[", "\"treatment\":{",
          "\"guideBarData\":{", "\"simulationData\":{", "\"chartSettings\":{", "\"cost\":{",
          "\"imageSize\":900", "\"laps\":[[0,1,", "\"courseStates\":[[1700,0,100],[1600,1500,95]",
          "\"color\":255", "\"note\":\"remark \xea\xb0\x80\""})
        EXPECT_NE(s.find(key), std::string::npos) << key;
    // The JSON gives the picture as its width, height and a digest of its pixel bytes rather than
    // the pixels themselves. An empty picture is written as null.
    std::string image = "\"simulationImage\":{\"width\":50,\"height\":30,\"sha256\":\"" +
                        sha256Hex(d.simulationImage.pixels(), d.simulationImage.pixelBytes()) + "\"}";
    EXPECT_NE(s.find(image), std::string::npos);
    d.simulationImage = TCorvanBitmap{};
    JsonWriter j2(false);
    documentToJson(d, 102, j2);
    EXPECT_NE(j2.str().find("\"simulationImage\":null"), std::string::npos);
}

// A picture header that promises more than the bytes after it can hold is damage found before
// the picture is allocated: a small hostile file never costs a large allocation.
TEST(DesignFile, PictureLargerThanItsBytesIsRefusedBeforeAllocation) {
    // The picture header is located by its exact bytes in host little-endian order: flag 1, width
    // 123, height 77, code 2.
    Document d = fixtures::richDocument(2, 8);
    d.simulationImage = fixtures::fabricPicture(123, 77);
    std::vector<uint8_t> file = bytesOf(d, 2);
    // Find the picture header: flag 1, width 123, height 77, code 2.
    const uint8_t header[] = {1, 123, 0, 0, 0, 77, 0, 0, 0, 2};
    auto at = std::search(file.begin(), file.end(), std::begin(header), std::end(header));
    ASSERT_NE(at, file.end());
    const size_t pos = size_t(at - file.begin());
    struct Case {
        const char* what;
        int32_t width, height, streamBytes;
    };
    for (const Case& c : {Case{"stream length beyond the file", 9000, 9000, 100000000},
                          Case{"raw bytes missing", 9000, 9000, 0x7FFFFFF0},
                          Case{"more than the stream can expand to", 16000, 16000, 600}}) {
        SCOPED_TRACE(c.what);
        // Each case keeps the file up to the header, patches in the width and height, and pads 4
        // length bytes plus 700 bytes of 0x5A. The result is a file under 64 KB.
        std::vector<uint8_t> bad(file.begin(), file.begin() + long(pos) + 10);
        auto put = [&](size_t off, int32_t v) { std::memcpy(bad.data() + off, &v, 4); };
        put(pos + 1, c.width);
        put(pos + 5, c.height);
        bad.resize(pos + 14 + 700, 0x5A); // the length word and a few bytes of "stream"
        // 9000 × 9000 × 3 comes to about 243 MB and 16000 × 16000 × 3 to 768 MB, both above the 64
        // MB ceiling watched below. The length must be judged against the remaining bytes, or
        // against what they could expand to, before anything is allocated.
        put(pos + 10, c.streamBytes);
        ASSERT_LT(bad.size(), size_t(64) << 10);

        Document back;
        back.startUp(MachineDefaults{});
        kentra::test::AllocationWatch watch;
        const DesignFileResult r = openDesignFromMemory(bad.data(), bad.size(), back, MachineDefaults{});
        EXPECT_EQ(r.status, ReadStatus::Damaged);
        EXPECT_TRUE(back.simulationImage.empty());
        // The allocation ceiling is checked only where the allocation watch works; the status and
        // the empty picture are checked everywhere.
        if (kentra::test::allocationWatchAvailable()) EXPECT_LT(watch.largest(), size_t(64) << 20);
    }
}

// A file is replaced only once the machine settings after the blocks offset have been read in
// full. Every shorter cut must leave the course count of 20 untouched. Cuts at or beyond that
// point replace the document and are still reported as damaged.
TEST(DesignFile, AFileCutBeforeItsMachineSettingsLeavesTheDocumentAlone) {
    const std::vector<uint8_t> good = bytesOf(fixtures::richDocument());
    // Where the machine settings end: every cut before it has nothing of a design.
    BinWriter head;
    head.i32(102);
    head.padTo(kDesignBlocksOffset);
    fixtures::richDocument().mainData.write(head);
    const size_t settingsEnd = head.size();
    for (size_t cut : {size_t(4), size_t(12000), kDesignBlocksOffset, settingsEnd - 1, settingsEnd, good.size() - 1}) {
        Document d = fixtures::richDocument(3, 20);
        const DesignFileResult r = openBytes(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), d);
        EXPECT_EQ(r.status, ReadStatus::Damaged) << cut;
        EXPECT_EQ(r.replaced, cut >= settingsEnd) << cut;
        if (!r.replaced) EXPECT_EQ(d.mainData.courseCount, 20) << cut;
    }
    Document d = fixtures::richDocument(3, 20);
    EXPECT_TRUE(openBytes(good, d).replaced);
}

// The fingerprint changes when a lap or the machine rpm changes, and returns to the same value
// when the change is undone. A different simulation picture alone leaves it the same.
TEST(DesignFile, FingerprintFollowsWhatASaveWouldWrite) {
    Document d = fixtures::richDocument();
    const uint64_t base = designFingerprint(d);
    EXPECT_EQ(designFingerprint(d), base);
    d.velLayer->bars[0].laps[0].first += 1;
    EXPECT_NE(designFingerprint(d), base);
    d.velLayer->bars[0].laps[0].first -= 1;
    EXPECT_EQ(designFingerprint(d), base);
    d.metaData.rpm += 1;
    EXPECT_NE(designFingerprint(d), base);
    d.metaData.rpm -= 1;
    // A new simulation picture alone is nothing to lose.
    d.simulationImage.Create(4, 4, nullptr, 24);
    EXPECT_EQ(designFingerprint(d), base);
}
