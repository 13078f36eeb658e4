/*
 * Writes and reads the GuideBarData block, which holds a version word, the default denier and
 * filaments, then six-bar arrays of formula, noTension, brightnessByRunIn and the in/out texts.
 * The writer always stores version 7. The reader accepts older versions, which carry fewer fields
 * and fewer bars.
 */
#include "core/document/guide_bar_data.h"

namespace kentra {

void GuideBarData::write(BinWriter& w) const {
    w.i32(7);
    w.f64(defaultDenier);
    w.i32(defaultFilaments);
    for (int32_t f : formula) w.i32(f);
    for (uint8_t b : noTension) w.u8(b);
    for (uint8_t b : brightnessByRunIn) w.u8(b);
    for (const CodePageText& s : inOutDescription) w.terminatedText(s.bytes());
}

bool GuideBarData::read(BinReader& r) {
    reset();
    const int32_t v = r.i32();
    if (r.failed()) return false;
    // Older blocks cover fewer bars; the rest keep their defaults.
    const int n = v >= 7 ? 6 : v == 6 ? 5 : 4;
    if (v >= 1) {
        double denier = r.f64();
        int32_t filaments = r.i32();
        if (r.ok()) {
            defaultDenier = denier;
            defaultFilaments = filaments;
        }
    }
    // Stops at the first failed read, so that entry and every later one keep their defaults from
    // reset.
    auto perBar = [&](auto& array, auto get) {
        for (int i = 0; i < n; ++i) {
            auto x = get();
            if (r.failed()) return;
            array[size_t(i)] = x;
        }
    };
    if (v >= 2) perBar(formula, [&] { return r.i32(); });
    if (v >= 4) perBar(noTension, [&] { return r.u8(); });
    if (v >= 5) perBar(brightnessByRunIn, [&] { return r.u8(); });
    // The texts are read last, even though they appeared in version 3, because the block stores
    // them after the other arrays.
    if (v >= 3) perBar(inOutDescription, [&] { return CodePageText::fromBytes(r.terminatedText()); });
    return r.ok();
}

} // namespace kentra
