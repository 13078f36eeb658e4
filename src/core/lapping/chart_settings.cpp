/*
 * Stores the lapping chart settings as a versioned binary block, exports them as JSON, and maps
 * text-editor pages to EL slots. write always emits the current layout. read takes the block's
 * version and goes up through the version thresholds, reading each item only when the version has
 * it, so items a block lacks keep their values. The three mapping functions clamp the bar count to
 * 0..6 and answer -1 for a page or slot out of range.
 */
#include "core/lapping/chart_settings.h"

#include "core/document/bar_naming.h"

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/codepage.h"
#include "core/io/json_writer.h"

#include <algorithm>

namespace kentra {

namespace {

bool validBackground(int b) {
    return b >= 0 && b <= 2;
}

// Five entries in blocks of version 5 or lower; a missing sixth entry is 0.
bool readFlags(BinReader& r, int n, std::array<uint8_t, ChartSettings::kSlots>& out) {
    // The local array starts zeroed and is copied out only on success, so a short read leaves the
    // caller's flags as they were.
    std::array<uint8_t, ChartSettings::kSlots> flags{};
    if (!r.bytes(flags.data(), size_t(n))) return false;
    out = flags;
    return true;
}

void flagsJson(JsonWriter& j, const char* key, const std::array<uint8_t, ChartSettings::kSlots>& flags) {
    j.key(key).beginArray();
    for (uint8_t f : flags) j.value(int(f));
    j.endArray();
}

} // namespace

void ChartSettings::reset() {
    *this = ChartSettings{};
}

void ChartSettings::resetEl() {
    elMode = 0;
    el.fill(ElSlot{});
    elApplied.fill(0);
}

void ChartSettings::write(BinWriter& w) const {
    w.i32(kCurrentVersion);
    w.i32(validBackground(background) ? background : 0);
    w.u8(elMode);
    for (const auto& slot : el) {
        w.terminatedText(slot.text);
        w.terminatedText(slot.expanded);
        w.terminatedText(slot.total);
    }
    w.bytes(elApplied.data(), elApplied.size());
    w.bytes(overlap.data(), overlap.size());
    w.bytes(repeat.data(), repeat.size());
    w.i32(zoom);
}

bool ChartSettings::read(BinReader& r) {
    const int v = r.i32();
    if (r.failed()) return false;
    // A block of version 5 carries five slots and five bytes per flag array; version 6 carries
    // six.
    const int slots = v > kLastFiveSlotVersion ? kSlots : kSlots - 1;
    if (v > 0) {
        int b = r.i32();
        if (r.failed()) return false;
        background = validBackground(b) ? b : 0;
        // Only blocks that hold a background reset the EL state, so a version-0 block leaves it
        // untouched.
        resetEl();
    }
    if (v > 1) {
        uint8_t mode = r.u8();
        std::array<ElSlot, kSlots> slotsRead{};
        // A five-slot block leaves the sixth page wholly empty, its total included.
        slotsRead[kSlots - 1].total.clear();
        for (int s = 0; s < slots; ++s) {
            slotsRead[size_t(s)].text = r.terminatedText();
            slotsRead[size_t(s)].expanded = r.terminatedText();
            slotsRead[size_t(s)].total = r.terminatedText();
        }
        // EL mode and slots are committed together only after every text was read, so a damaged
        // block does not leave half-read slots.
        if (r.failed()) return false;
        elMode = mode;
        el = std::move(slotsRead);
    }
    if (v > 2 && !readFlags(r, slots, elApplied)) return false;
    if (v > 3 && (!readFlags(r, slots, overlap) || !readFlags(r, slots, repeat))) return false;
    if (v > 4) {
        int z = r.i32();
        if (r.failed()) return false;
        zoom = validZoom(z) ? z : 4;
    }
    // A block of any version, even 0, makes the settings current, so the next write emits version
    // 6.
    version = kCurrentVersion;
    return true;
}

void ChartSettings::toJson(JsonWriter& j, const char* codePage) const {
    j.beginObject();
    j.field("version", version);
    j.field("background", background);
    j.field("elMode", int(elMode));
    j.key("el").beginArray();
    for (const auto& slot : el) {
        j.beginObject();
        j.field("text", codepageToUtf8(slot.text, codePage));
        j.field("expanded", codepageToUtf8(slot.expanded, codePage));
        j.field("total", codepageToUtf8(slot.total, codePage));
        j.endObject();
    }
    j.endArray();
    flagsJson(j, "elApplied", elApplied);
    flagsJson(j, "overlap", overlap);
    flagsJson(j, "repeat", repeat);
    j.field("zoom", zoom);
    j.endObject();
}

int elSlotWrittenFromPage(int page, BarNaming naming, int barCount) {
    barCount = std::clamp(barCount, 0, ChartSettings::kSlots);
    if (page < 1 || page > ChartSettings::kSlots) return -1;
    // Example with GB naming and barCount 4: page 1 goes to slot 3 and page 4 to slot 0, while
    // pages 5 and 6 are beyond the bars and go to slots 4 and 5.
    if (naming == BarNaming::Layer || page > barCount) return page - 1;
    return barCount - page;
}

int elPageWrittenToSlot(int slot, BarNaming naming, int barCount) {
    barCount = std::clamp(barCount, 0, ChartSettings::kSlots);
    if (slot < 0 || slot >= ChartSettings::kSlots) return -1;
    // The inverse of elSlotWrittenFromPage; with barCount 4 in GB naming, slot 0 gets page 4 and
    // slot 4 gets page 5.
    if (naming == BarNaming::Layer || slot >= barCount) return slot + 1;
    return barCount - slot;
}

int elSlotReadIntoPage(int page, BarNaming naming, int barCount) {
    barCount = std::clamp(barCount, 0, ChartSettings::kSlots);
    if (page < 1 || page > ChartSettings::kSlots) return -1;
    if (naming == BarNaming::Layer) return page - 1;
    // Unlike writing, pages past barCount find no slot: with barCount 4, page 5 gives -1.
    int slot = barCount - page;
    return slot >= 0 && slot < ChartSettings::kSlots ? slot : -1;
}

} // namespace kentra
