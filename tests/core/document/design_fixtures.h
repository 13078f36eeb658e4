/*
 * Builds in-memory inputs for the design file tests: two 24-bit pictures made by fixed-seed
 * generators, a Document with every block filled, and a byte buffer in the old file layout. The
 * picture builders write straight into TCorvanBitmap pixel memory after Create. richDocument calls
 * startUp first, so the bars and per-course vectors exist before it indexes them. oldFile writes
 * each field in a fixed order through one BinWriter and returns its buffer. The same arguments
 * always give the same bytes, so tests can compare exact values.
 */
#pragma once
// Designs and old-layout files built in code for the design file tests.
#include <cstdint>
#include <vector>

#include "core/document/design_file.h"
#include "core/imaging/pixel_block.h"

namespace kentra::fixtures {

// A 24-bit picture of a small repeated tile with a little noise, as simulated fabrics look.
inline TCorvanBitmap fabricPicture(int width, int height, uint32_t seed = 1) {
    // Create must come before scanLine, since the rows are written in place; the null third
    // argument passes no initial data.
    TCorvanBitmap p;
    p.Create(width, height, nullptr, 24);
    uint32_t s = seed;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = p.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Linear congruential step, so the same seed always gives the same noise.
            s = s * 1664525u + 1013904223u;
            int tx = x % 12, ty = y % 8;
            // Each 12 by 8 tile is split into four 6 by 4 cells in a checkerboard: x=3,y=1 gives
            // 180, x=8,y=1 gives 70.
            int base = (tx < 6) == (ty < 4) ? 180 : 70;
            // The top three bits of the state give noise from 0 to 7.
            int noise = int(s >> 29);
            // No channel can wrap: at most 180+7=187, 90+33+7=130 and 60+35=95.
            row[3 * x] = uint8_t(base + noise);
            row[3 * x + 1] = uint8_t(base / 2 + tx * 3 + noise);
            row[3 * x + 2] = uint8_t(base / 3 + ty * 5);
        }
    }
    return p;
}

// Bytes a pseudo-random generator makes: nothing for zlib to find.
inline TCorvanBitmap noisePicture(int width, int height) {
    TCorvanBitmap p;
    p.Create(width, height, nullptr, 24);
    uint64_t s = 88172645463325252ull;
    // Fills pixelBytes() as one flat array through pixels() rather than row by row.
    for (size_t i = 0; i < p.pixelBytes(); ++i) {
        // Xorshift step from a fixed seed, so every call gives the same picture.
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        p.pixels()[i] = uint8_t(s >> 32);
    }
    return p;
}

// A design touching every block: several bars, yarns with an image, uses, flags, texts.
inline Document richDocument(int bars = 3, int courses = 6) {
    // Needs courses of at least 2, because courseStates[1] and forceFlags[courses - 1] are indexed
    // below.
    Document d;
    MachineDefaults md;
    md.bar = bars;
    md.course = courses;
    // startUp sizes the layer from md, and the loop below relies on it having made bars entries in
    // l.bars.
    d.startUp(md);
    d.mainData.note = CodePageText::fromBytes("remark \xb0\xa1"); // CP949 bytes stay bytes
    d.mainData.fabricCode = CodePageText::fromBytes("FC-1");
    d.mainData.gauge = 32;
    d.mainData.cpc = 18.5;
    VelLayer& l = *d.velLayer;
    l.repeatByOptimization = 0;
    l.repeatNeedles = 24;
    Yarn y = createDefaultYarn();
    y.name = CodePageText::fromBytes("Red");
    y.color = 0x0000FF;
    y.hasImage = 1;
    y.resolution = 160;
    // A 900-byte image of all 7s, so a round trip can check both its length and its content.
    y.setImage(std::vector<uint8_t>(900, 7));
    l.yarns.push_back(y);
    l.yarnUses.push_back({1, 0, 100, 2, 200, 1.5, 2.5, 40, 1700});
    for (int b = 0; b < bars; ++b) {
        Vel& v = l.bars[size_t(b)];
        // b % 2 and 2 + b make each bar's first run differ, so a reader that mixes bars up fails
        // the comparison.
        v.threading = {{b % 2, 2 + b, 1, 1}, {0, 1, 0, 0}};
        // Rebuilds the needle cells from the new threading; without it they would still describe
        // the default runs.
        v.expandThreading();
        v.laps[0] = {b, b + 1, 0};
        v.courseStates[1] = {1600 + b, 1500, 95};
        v.raiseFlags[0] = 1;
        v.forceFlags[courses - 1] = 1;
        // Recomputes the turn of each lap, so the 0 written into laps[0] is replaced by the
        // derived value.
        v.UpdateTurnPoints();
    }
    d.guideBarData.formula[1] = 0;
    d.guideBarData.inOutDescription[2] = CodePageText::fromBytes("in-out");
    d.metaData.machineName = CodePageText::fromBytes("M1");
    d.metaData.rpm = 800;
    d.treatment.method = TreatmentSettings::Shearing;
    // Sizes the records to the course count before records[1] is indexed.
    d.treatment.fitToCourses(courses);
    d.treatment.records[1][0] = 1;
    d.simulationData.fuzz = 7;
    d.simulationData.background = 0x112233;
    d.simulationImage = fabricPicture(50, 30);
    d.chartSettings.zoom = 2;
    d.chartSettings.el[0].text = "(10 12) * 2";
    d.cost.exchangeRate = 1300;
    return d;
}

// Old layout (versions 1..99).
struct OldRun {
    // One run of needles as the old layout stores it; oldFile writes these fields in its own
    // order, with material and optical packed into one word.
    int32_t needles;
    int32_t color;
    double count;
    int32_t filaments;
    uint8_t threaded;
    uint8_t material;
    uint8_t optical;
    uint8_t mark;
};

struct OldBar {
    int32_t threadingStart = 0;
    std::vector<CourseLap> laps;
    std::vector<OldRun> runs;
    std::vector<int32_t> runIns;
};

// Builds a complete old-layout file. The version controls four things: the metadata block from
// version 5, the three-byte pad in version 1, the mark byte from version 2, and the image code
// byte from version 4.
inline std::vector<uint8_t> oldFile(int version, const std::vector<OldBar>& bars, int courseCount,
                                    const TCorvanBitmap* image = nullptr, int legacyYarns = 0) {
    BinWriter w;
    w.i32(version);
    w.i32(int32_t(bars.size())); // barCount
    w.i32(courseCount);
    w.i32(14);   // fabric wales per inch
    w.f64(22.0); // fabric cpc
    w.i32(2);    // tilesDown
    w.i32(3);    // tilesAcross
    w.u8(1);     // backView
    w.i32(5);    // fuzz
    w.i32(28);   // gauge
    w.f64(19.5); // cpc
    w.f64(60.0); // width
    w.i32(0x445566);
    w.i32(3); // zoomWhole
    if (version >= 5) {
        MetaData m;
        m.reset();
        m.machineName = CodePageText::fromBytes("old machine");
        m.write(w);
    }
    // The bar count is written a second time here, after the header and metadata.
    w.i32(int32_t(bars.size()));
    // Each legacy yarn record is twelve values, and its first value is the loop index.
    w.i32(legacyYarns);
    for (int i = 0; i < legacyYarns; ++i) {
        w.i32(i);        // bar index
        w.i32(1);        // material
        w.f64(30.0 + i); // count
        w.i32(12);
        w.i32(2);            // optical
        w.i32(0x00AA00 + i); // colour
        w.i32(1650);
        w.f64(1.0);
        w.i32(300);
        w.i32(0);
        w.f64(2.0);
        w.f64(50.0);
    }
    for (const OldBar& b : bars) {
        // Each bar starts with 0, the course count, its threadingStart and a byte 1, then counted
        // lists of laps, runs and run-in words.
        w.i32(0);
        w.i32(courseCount);
        w.i32(b.threadingStart);
        w.u8(1);
        w.i32(int32_t(b.laps.size()));
        for (const CourseLap& l : b.laps) {
            w.i32(l.first);
            w.i32(l.second);
            w.i32(l.turn);
        }
        w.i32(int32_t(b.runs.size()));
        for (const OldRun& r : b.runs) {
            w.i32(r.needles);
            w.i32(r.color);
            w.f64(r.count);
            w.i32(0);
            w.i32(r.filaments);
            w.u8(r.threaded);
            // Version 1 pads three zero bytes after the threaded byte.
            if (version == 1) w.zeros(3);
            // Material goes in the second byte and optical in the low byte: material 1 with
            // optical 2 gives 0x102.
            w.i32(int32_t(r.material) << 8 | r.optical);
            if (version >= 2) w.u8(r.mark);
        }
        w.i32(int32_t(b.runIns.size()));
        for (int32_t v : b.runIns) w.i32(v);
    }
    w.i32(2); // treatment method
    w.i32(0); // ignored
    // A null or empty image gives only a 0 flag byte.
    if (!image || image->empty()) {
        w.u8(0);
    } else {
        w.u8(1);
        w.i32(image->width());
        w.i32(image->height());
        // Version 4 or later writes code 2, version 3 compresses with code 0, and versions 1 and 2
        // use 2; only version 4 or later stores the code.
        int code = version >= 4 ? 2 : version == 3 ? 0 : 2;
        if (version >= 4) w.u8(uint8_t(code));
        writePixelBlock(w, image->pixels(), image->pixelBytes(), code);
    }
    return w.buffer();
}

} // namespace kentra::fixtures
