/*
 * Tests the design text. Export and import round trips run over randomly generated designs and a
 * rich fixture, and a short hand-written text is filled from defaults. Broken texts must be
 * reported by line and column with the document left untouched. The tests also cover mapping JSON
 * positions to places, and the notations for lapping, threading, run-in and course sets. Designs
 * are compared through the info JSON of their records, after being written and reopened as design
 * files so both sides hold what a design file keeps. Attachments pass through a map keyed by file
 * name.
 */
#include "core/design_text/design_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "core/design_text/design_notation.h"
#include "core/design_text/json_positions.h"
#include "core/document/design_file.h"
#include "core/document/design_fixtures.h"
#include "core/document/document_json.h"
#include "core/io/json_writer.h"

using namespace kentra;

namespace {

// The whole design as info --json shows it, without the simulation picture.
std::string infoJson(const Document& d) {
    // Only the record members are copied into a fresh document, so the simulation picture stays
    // out of the JSON.
    Document copy;
    copy.mainData = d.mainData;
    copy.velLayer = std::make_unique<VelLayer>(*d.velLayer);
    copy.guideBarData = d.guideBarData;
    copy.metaData = d.metaData;
    copy.treatment = d.treatment;
    copy.simulationData = d.simulationData;
    copy.chartSettings = d.chartSettings;
    copy.cost = d.cost;
    JsonWriter j;
    documentToJson(copy, kDesignFileVersion, j);
    return j.str();
}

// A design as a fresh program holds it after opening its saved file.
Document reopened(const Document& d) {
    BinWriter w;
    EXPECT_TRUE(writeDesign(d, 0, w));
    Document out;
    out.startUp(MachineDefaults{});
    EXPECT_TRUE(
        openDesignFromMemory(w.buffer().data(), w.buffer().size(), out, MachineDefaults{}, "/x.trc").ok());
    return out;
}

struct RoundTrip {
    DesignTextExport text;
    DesignTextImport result;
    Document back;
};

RoundTrip roundTrip(const Document& d, int layerMode = 0) {
    RoundTrip rt;
    rt.text = exportDesignText(d, barNamingOf(layerMode), "design");
    std::map<std::string, std::vector<uint8_t>> files;
    // The reader serves exported attachments by file name and answers false for any other name.
    for (const auto& a : rt.text.attachments) files[a.fileName] = a.bytes;
    rt.back.startUp(MachineDefaults{});
    rt.result = importDesignText(rt.text.text, rt.back, MachineDefaults{},
                                 [&](const std::string& name, std::vector<uint8_t>& bytes) {
                                     auto it = files.find(name);
                                     if (it == files.end()) return false;
                                     bytes = it->second;
                                     return true;
                                 });
    return rt;
}

DesignTextImport importText(const std::string& text, Document& d) {
    // With no reader, any attachment the text names cannot be read.
    return importDesignText(text, d, MachineDefaults{}, nullptr);
}

std::vector<uint8_t> smallBmp() {
    BinWriter w;
    // A 2 by 2 picture at 24 bits: each row's 6 bytes are padded to 8, so the file is 54 + 16 = 70
    // bytes.
    const uint32_t stride = 8, rows = 2, size = 54 + stride * rows;
    w.u8('B');
    w.u8('M');
    w.u32(size);
    w.u32(0);
    w.u32(54);
    // The 40-byte info header gives width and height 2, one plane and 24 bits, and 24 zero bytes
    // complete it.
    w.u32(40);
    w.i32(2);
    w.i32(2);
    w.u16(1);
    w.u16(24);
    w.zeros(24);
    for (uint32_t i = 0; i < stride * rows; ++i) w.u8(uint8_t(i * 13));
    return w.buffer();
}

// A design with random content in every record, the odd values a damaged or old file can carry
// included: negative positions, turns that are not derived, flag bytes above 1, texts that are
// no CP949, non-finite numbers, a yarn picture and a logo.
Document generated(int bars, uint32_t seed) {
    std::mt19937 rng(seed);
    // pick is inclusive at both ends and draws from one seeded engine, so a seed always gives the
    // same design.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Document d;
    MachineDefaults md;
    md.bar = bars;
    md.course = pick(1, 40);
    d.startUp(md);
    d.mainData.gauge = pick(6, 40);
    d.mainData.cpc = pick(50, 400) / 10.0;
    d.mainData.width = 100.25;
    d.mainData.fileName = "C:\\designs\\\xc7\xd1.trc";
    d.mainData.note = CodePageText::fromBytes("\xff\x01 raw");
    VelLayer& l = *d.velLayer;
    l.repeatNeedles = pick(1, 99);
    l.repeatByOptimization = uint8_t(pick(0, 1));
    for (int y = pick(0, 30); y > 0; --y) {
        Yarn yarn = createDefaultYarn();
        yarn.name = CodePageText::fromBytes("Y" + std::to_string(y));
        yarn.count = pick(10, 600) + 0.1;
        yarn.filaments = pick(1, 200);
        yarn.material = uint8_t(pick(0, 7));
        yarn.opticalProperty = uint8_t(pick(0, 11));
        // Yarn 3 also gets a non-zero top byte above the 24-bit colour.
        yarn.color = pick(0, 0xFFFFFF) | (y == 3 ? int32_t(0x7F000000) : 0);
        yarn.contraction = -0.2;
        if (y == 2) {
            yarn.hasImage = 1;
            yarn.countUnit = 0x81;
            yarn.resolution = 160;
            yarn.thickness = 0.25;
            std::vector<uint8_t> img(600);
            for (auto& b : img) b = uint8_t(pick(0, 255));
            yarn.setImage(img);
        }
        l.yarns.push_back(yarn);
    }
    const int yarns = int(l.yarns.size());
    for (int u = pick(0, 4); u > 0; --u)
        l.yarnUses.push_back({pick(0, yarns - 1), pick(0, bars), pick(0, 50), pick(0, 4), pick(0, 200), 1.25,
                              2.5, 33.3, pick(0, 3000)});
    for (int b = 0; b < bars; ++b) {
        Vel& v = l.bars[size_t(b)];
        for (auto& lap : v.laps) lap = {pick(-2, 20), pick(-2, 20), 0};
        v.UpdateTurnPoints();
        // The first lap's turn is overwritten after UpdateTurnPoints, so it does not follow from
        // the laps.
        v.laps[0].turn = pick(-3, 30);
        v.threading.clear();
        for (int r = pick(1, 40); r > 0; --r)
            v.threading.push_back({pick(0, yarns - 1), pick(0, 9), uint8_t(pick(0, 2)), uint8_t(pick(0, 2))});
        v.threadingStart = pick(0, 5);
        for (auto& s : v.courseStates) s = {pick(0, 3) * 500, pick(0, 2000), pick(50, 150)};
        for (auto& f : v.raiseFlags) f = uint8_t(pick(0, 2));
        for (auto& f : v.forceFlags) f = uint8_t(pick(0, 1));
        v.showLapping = uint8_t(pick(0, 1));
    }
    for (int s = 0; s < 6; ++s) {
        d.guideBarData.formula[size_t(s)] = pick(-1, 3);
        d.guideBarData.noTension[size_t(s)] = uint8_t(pick(0, 1));
        d.guideBarData.brightnessByRunIn[size_t(s)] = uint8_t(pick(0, 1));
        d.chartSettings.overlap[size_t(s)] = uint8_t(pick(0, 1));
        d.chartSettings.repeat[size_t(s)] = uint8_t(pick(0, 1));
    }
    d.guideBarData.inOutDescription[5] = CodePageText::fromBytes("slot six \xb0\xa1");
    d.guideBarData.defaultDenier = std::numeric_limits<double>::infinity();
    d.chartSettings.el[5] = {"(10 12) * 3\r\n+ (23 21) * 1", "10 12 10 12 10 12 23 21", "8"};
    d.chartSettings.elApplied[5] = 1;
    d.chartSettings.background = pick(0, 2);
    d.treatment.method = TreatmentSettings::Method(pick(0, 2));
    // Treatment records are sized to the course count before their flags are filled.
    d.treatment.fitToCourses(d.mainData.courseCount);
    for (auto& rec : d.treatment.records)
        for (auto& f : rec) f = uint8_t(pick(0, 1));
    // A NaN width and an infinite denier check that non-finite numbers survive.
    d.simulationData.fabricWidth = std::nan("");
    d.simulationData.effect = pick(0, 2);
    d.simulationData.randomness = 1;
    d.metaData.remarks = {CodePageText::fromBytes("first\r\nsecond")};
    d.metaData.weavingDate = CodePageText::fromBytes("2026.12.14");
    d.metaData.logo = smallBmp();
    d.cost.setCostName(0, CodePageText::fromBytes("Power"));
    d.cost.costValues[0] = 1234.5;
    d.cost.setCostName(7, CodePageText::fromBytes("eighth"));
    return d;
}

} // namespace

TEST(DesignTextTest, RoundTripKeepsEveryRecordOfGeneratedDesigns) {
    // 24 designs are checked: 1 to 6 bars, four seeds each, with seed * 31 + bars for the engine.
    // Odd seeds use naming 1 and even seeds naming 0.
    for (int bars = 1; bars <= 6; ++bars) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE("bars " + std::to_string(bars) + " seed " + std::to_string(seed));
            Document original = reopened(generated(bars, seed * 31 + uint32_t(bars)));
            RoundTrip rt = roundTrip(original, int(seed % 2));
            ASSERT_TRUE(rt.result.ok) << rt.result.error.describe();
            EXPECT_EQ(rt.result.layerMode, barNamingOf(int(seed % 2)));
            EXPECT_EQ(rt.back.layerMode, BarNaming::Layer) << "the import leaves the program's naming alone";
            EXPECT_EQ(infoJson(rt.back), infoJson(original));
            // And through the design file once more, as kentra-cli import writes it.
            EXPECT_EQ(infoJson(reopened(rt.back)), infoJson(original));
            // A second export is the same text: nothing drifts.
            EXPECT_EQ(exportDesignText(rt.back, barNamingOf(int(seed % 2)), "design").text, rt.text.text);
        }
    }
}

TEST(DesignTextTest, RoundTripOfTheRichFixtureAndItsTextLooksAsDesignersWriteIt) {
    Document original = reopened(fixtures::richDocument(3, 6));
    RoundTrip rt = roundTrip(original, 1);
    ASSERT_TRUE(rt.result.ok) << rt.result.error.describe();
    EXPECT_EQ(infoJson(rt.back), infoJson(original));
    const std::string& t = rt.text.text;
    EXPECT_NE(t.find("\"layerNaming\": \"gb\""), std::string::npos);
    // Guide bar naming counts from the front, so bar index 0 of three is "GB 3".
    EXPECT_NE(t.find("\"name\": \"GB 3\""), std::string::npos); // bar index 0 of three
    EXPECT_NE(t.find("\"lapping\": \"0-1/1-0/2-3/1-0/2-3/1-0//\""), std::string::npos);
    EXPECT_NE(t.find("\"runs\": \"2A+ 1.\""), std::string::npos);
    EXPECT_NE(t.find("\"2: 1600\""), std::string::npos);
    EXPECT_NE(t.find("\"note\": \"remark \xea\xb0\x80\""), std::string::npos) << "CP949 text as UTF-8";
    EXPECT_NE(t.find("\"color\": \"#FF0000\""), std::string::npos);
    // The sections come in the order machine, yarns, bars. The newline and indent find the
    // top-level "bars" key, not a nested one.
    EXPECT_LT(t.find("\"machine\""), t.find("\"yarns\""));
    EXPECT_LT(t.find("\"yarns\""), t.find("\n  \"bars\""));
}

TEST(DesignTextTest, HandWrittenShortTextFillsTheRestFromTheDefaults) {
    const std::string text = R"({
  "format": "kentra-design-text", "version": 1,
  "machine": {"gauge": 32, "courses": 8},
  "yarns": {"A": {}, "B": {"count": 70, "material": "N", "color": "#00ff00"}},
  "bars": [
    {"lapping": "1-0/1-2//", "threading": {"runs": "1A 1B"}},
    {"lapping": ["1-0/2-3/", "1-0/2-3//"], "threading": {"start": 2, "runs": "2B 1."},
     "runIn": ["1-4: 1500", "5-8: 1400"], "raise": "1, 3-4", "formula": "d1"}
  ]
})";
    Document d;
    d.startUp(MachineDefaults{});
    DesignTextImport r = importText(text, d);
    ASSERT_TRUE(r.ok) << r.error.describe();
    EXPECT_EQ(d.mainData.gauge, 32);
    EXPECT_EQ(d.mainData.courseCount, 8);
    EXPECT_EQ(d.mainData.barCount, 2);
    const Vel& b0 = d.velLayer->bars[0];
    ASSERT_EQ(b0.laps.size(), 8u);
    // The two-course lapping repeats over all 8 courses, and the third value comes out 1 on each
    // lap though the text gives none.
    EXPECT_EQ(b0.laps[6], (CourseLap{1, 0, 1}));
    EXPECT_EQ(b0.laps[7], (CourseLap{1, 2, 1}));
    const Vel& b1 = d.velLayer->bars[1];
    EXPECT_EQ(b1.threadingStart, 2);
    // "2B 1." reads as two threaded needles of yarn B, index 1, then one empty needle.
    EXPECT_EQ(b1.threading, (std::vector<WaleState>{{1, 2, 1, 0}, {0, 1, 0, 0}}));
    // Run-in ranges are 1-based, so "1-4" covers courseStates 0-3 and "5-8" covers 4-7.
    EXPECT_EQ(b1.courseStates[3].runIn, 1500);
    EXPECT_EQ(b1.courseStates[4].runIn, 1400);
    // "1, 3-4" sets the flags of courses 1, 3 and 4.
    EXPECT_EQ(b1.raiseFlags, (std::vector<uint8_t>{1, 0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(d.guideBarData.formula[1], 0);
    EXPECT_EQ(d.velLayer->yarns[1].material, 1);
    EXPECT_EQ(d.velLayer->yarns[1].color, 0x00FF00);
    // Yarn A, given as {}, takes the default count 40.
    EXPECT_EQ(d.velLayer->yarns[0].count, 40.0);
}

TEST(DesignTextTest, BrokenTextsNameLineAndColumnAndChangeNothing) {
    const std::string head = "{\"format\": \"kentra-design-text\", \"version\": 1,\n";
    struct Case {
        std::string text;
        int line, column;
        const char* message;
    };
    // Lines and columns are 1-based and count characters. In the line '  "version": 1,,' the
    // second comma is column 16.
    const Case cases[] = {
        {"", 1, 1, "syntax error"},
        {"{\"format\": \"kentra-design-text\",\n  \"version\": 1,,\n}", 2, 16, "syntax error"},
        {"{\"format\": \"kentra-design-text\", \"version\": 1, \"version\": 1}", 1, 48, "duplicate key"},
        {"{\"format\": \"other\", \"version\": 1}", 1, 12, "not a design text"},
        {"{\"format\": \"kentra-design-text\", \"version\": 2}", 1, 45, "version error"},
        {head + "  \"machin\": {}}", 2, 3, "unknown key \"machin\""},
        {head + "  \"machine\": {\"gauge\": \"28\"}}", 2, 24, "whole number"},
        {head + "  \"machine\": {\"bars\": 7}}", 2, 23, "from 1 to 6"},
        {head + "  \"bars\": [{\"lapping\": \"1-0/1x2//\"}]}", 2, 30, "\"-\" is expected"},
        {head + "  \"bars\": [{\"lapping\": [\"1-0/1-2/\", \"2-3//4-5\"]}]}", 2, 43, "nothing may follow"},
        {head + "  \"machine\": {\"courses\": 6},\n  \"bars\": [{\"lapping\": \"1-0/1-2/2-3/2-1//\"}]}", 3,
         24, "the lapping has 4 courses"},
        {head + "  \"bars\": [{\"lapping\": \"1-0/1-2//\", \"threading\": {\"runs\": \"1A 2C\"}}]}", 2, 63,
         "yarn C is not in the yarn table"},
        {head + "  \"bars\": [{\"lapping\": \"1-0/1-2//\", \"runIn\": [\"1: 1700\", \"3-2: 5\"]}]}", 2, 59,
         "ends before it starts"},
        {head + "  \"bars\": [{\"lapping\": \"1-0/1-2//\", \"runIn\": [\"1: 1700\"]}]}", 2, 46,
         "courses 2-2 have no value"},
        {head + "  \"bars\": [{\"lapping\": \"1-0/1-2//\", \"raise\": \"1, 5\"}]}", 2, 50, "not within 1-2"},
        {head + "  \"yarns\": {\"A\": {}, \"C\": {}}}", 2, 22, "yarn \"B\" is expected"},
        {head + "  \"texts\": {\"note\": \"\xf0\x9f\x99\x82\"}}", 2, 21, "code page cannot keep"},
        {head + "  \"property\": {\"logo\": \"../x.bmp\"}}", 2, 24, "plain file name"},
        {head + "  \"property\": {\"logo\": \"x.bmp\"}}", 2, 24, "cannot be read"},
        {head + "\t\"yarns\": {\"A\": {\"color\": \"#12345G\"}}}", 2, 34, "not a hex digit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Document d = fixtures::richDocument(2, 4);
        // The info JSON taken before the import shows whether a failed import changed anything.
        const std::string before = infoJson(d);
        DesignTextImport r = importText(c.text, d);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.line, c.line) << r.error.describe();
        EXPECT_EQ(r.error.column, c.column) << r.error.describe();
        EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
        EXPECT_EQ(infoJson(d), before) << "nothing half-imported";
    }
}

TEST(DesignTextTest, PlacesCountCharactersAndFollowEscapes) {
    EXPECT_EQ(placeOf("ab\ncd", 4).line, 2);
    EXPECT_EQ(placeOf("ab\ncd", 4).column, 2);
    EXPECT_EQ(placeOf("\xea\xb0\x80x", 3).column, 2) << "a Korean character is one column";
    PositionedJson pj;
    ASSERT_TRUE(pj.parse(R"({"a": ["x\"\u00e9y", 12]})"));
    // Decoded byte 4 ('y') sits after the escaped quote and the 2-byte character.
    EXPECT_EQ(pj.text()[pj.stringOffsetOf("/a/0", 4)], 'y');
    // A span begins at the raw offset of its value in the text.
    EXPECT_EQ(pj.spanOf("/a/1").begin, pj.text().find("12"));
    EXPECT_EQ(pj.spanOf("/a/7").begin, pj.text().find('[')) << "a missing element falls back to its parent";
}

TEST(DesignTextTest, NotationsReadBackWhatTheyWrite) {
    std::vector<CourseLap> laps{{1, 0, 0}, {-1, 12, 0}, {3, -2, 0}};
    // Each line holds two courses and the last line ends with "//". Negative positions keep their
    // minus sign, as in "3--2".
    std::vector<std::string> lines = chainNotationLines(laps, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"1-0/-1-12/", "3--2//"}));
    std::vector<CourseLap> back;
    NotationError err;
    ASSERT_TRUE(parseChainNotation(lines[0] + lines[1], back, err)) << err.message;
    for (size_t i = 0; i < laps.size(); ++i) {
        EXPECT_EQ(back[i].first, laps[i].first);
        EXPECT_EQ(back[i].second, laps[i].second);
    }
    // Spaces around numbers are allowed, and a text without the closing "//" still parses.
    ASSERT_TRUE(parseChainNotation(" 1 - 0 / 1-2 ", back, err));
    EXPECT_EQ(back.size(), 2u);
    EXPECT_FALSE(parseChainNotation("//", back, err));
    // A position that does not fit fails with its own message.
    EXPECT_FALSE(parseChainNotation("1-0/99999999999-1//", back, err));
    EXPECT_EQ(err.message, "the number is too large");

    // Each run is yarn, count, threaded flag and a further flag. {0, 2, 1, 0} writes "2A", and a
    // zero threaded flag writes "." before the yarn. Yarn 27 is "AB", and other values show as "+"
    // or "#2+3".
    std::vector<WaleState> runs{{0, 2, 1, 0}, {1, 1, 0, 0}, {27, 3, 1, 1}, {0, 1, 0, 1}, {2, 1, 2, 3}};
    const std::string text = threadingRunsText(runs);
    EXPECT_EQ(text, "2A 1.B 3AB+ 1.+ 1C#2+3");
    std::vector<WaleState> parsed;
    ASSERT_TRUE(parseThreadingRuns(text, parsed, err)) << err.message;
    EXPECT_EQ(parsed, runs);
    parsed.clear();
    // Runs must be separated by spaces, and a count needs a yarn or ".".
    EXPECT_FALSE(parseThreadingRuns("2A3B", parsed, err));
    EXPECT_FALSE(parseThreadingRuns("2", parsed, err));

    EXPECT_EQ(courseRunsText({1700, 1700, 1650, 1700}),
              (std::vector<std::string>{"1-2: 1700", "3: 1650", "4: 1700"}));
    // Value 1 is listed bare and other non-zero values as "=n".
    EXPECT_EQ(courseSetText({1, 1, 0, 2, 0, 1}), "1-2, 4=2, 6");
    std::vector<uint8_t> flags(6);
    ASSERT_TRUE(parseCourseSet("1-2, 4=2, 6", flags, err));
    EXPECT_EQ(flags, (std::vector<uint8_t>{1, 1, 0, 2, 0, 1}));
    // Letters count from 0, so 25 is Z and 26 is AA. Lower case is read too, so "ab" is 27.
    EXPECT_EQ(yarnLetters(25), "Z");
    EXPECT_EQ(yarnLetters(26), "AA");
    EXPECT_EQ(yarnIndexOfLetters("ab"), 27);
}
