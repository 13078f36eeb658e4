/*
 * Resets, writes and reads the MainData block. write stores version 2, four terminated texts
 * clipped to 255 bytes, then the bar and course counts, gauge, cpc and width. read starts from
 * init, so any field it cannot read keeps its machine default, and velMaxWidth, which the block
 * does not carry, always comes from the defaults.
 */
#include "core/document/main_data.h"

#include <optional>

namespace kentra {

void MainData::init(const MachineDefaults& d) {
    fileName.clear();
    spareText.clear();
    fabricCode.clear();
    note.clear();
    barCount = d.bar;
    courseCount = d.course;
    gauge = d.gauge;
    cpc = d.cpc;
    width = d.width;
    velMaxWidth = d.velMaxWidth;
}

static std::string clipped(const std::string& s) {
    return s.size() > kMainDataTextMax ? s.substr(0, kMainDataTextMax) : s;
}

void MainData::write(BinWriter& w) const {
    w.i32(2);
    w.terminatedText(clipped(fileName));
    w.terminatedText(clipped(spareText.bytes()));
    w.terminatedText(clipped(fabricCode.bytes()));
    w.terminatedText(clipped(note.bytes()));
    w.i32(barCount);
    w.i32(courseCount);
    w.i32(gauge);
    w.f64(cpc);
    w.f64(width);
}

bool MainData::read(BinReader& r, const MachineDefaults& d) {
    init(d);
    const int32_t v = r.i32();
    // Version 1 files carry three texts and no fabricCode; a version of 0 or less skips the texts
    // entirely.
    if (r.ok() && v > 0) {
        auto text = [&]() -> std::optional<std::string> {
            std::string s = r.terminatedText();
            if (r.ok()) return clipped(s);
            return std::nullopt;
        };
        auto codePageText = [&](CodePageText& field) {
            if (auto s = text()) field = CodePageText::fromBytes(std::move(*s));
        };
        if (auto s = text()) fileName = std::move(*s);
        codePageText(spareText);
        if (v > 1) codePageText(fabricCode);
        codePageText(note);
    }
    // The five figures are committed only if all of them were read, so a cut-off block never
    // leaves the counts half updated.
    if (r.ok() && v >= 1) {
        int32_t bars = r.i32();
        int32_t courses = r.i32();
        int32_t g = r.i32();
        double c = r.f64();
        double wd = r.f64();
        if (r.ok()) {
            barCount = bars;
            courseCount = courses;
            gauge = g;
            cpc = c;
            width = wd;
        }
    }
    // The version is set to 2 whatever was read, so the next save writes the current layout.
    version = 2;
    return r.ok();
}

} // namespace kentra
