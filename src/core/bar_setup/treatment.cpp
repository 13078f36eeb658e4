/*
 * Stores, reads and queries the finishing treatment settings, which are a method number plus one
 * six-byte flag record per course. write always emits block version kCurrentVersion with full
 * six-byte records. read takes every older layout: files before kFirstBlockFileVersion have no
 * version field, and block versions 2 and 3 have shorter records. treated looks up one bar's flag,
 * wrapping the course over the records.
 */
#include "core/bar_setup/treatment.h"

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/json_writer.h"

namespace kentra {

TreatmentSettings::Method TreatmentSettings::methodOf(int32_t number) {
    // Out-of-range numbers become None, so 7 gives None and 2 gives LoopRaising.
    return number >= int32_t(Method::None) && number <= int32_t(Method::LoopRaising) ? Method(number) : None;
}

void TreatmentSettings::reset() {
    method = None;
    records.clear();
}

void TreatmentSettings::write(BinWriter& w) const {
    w.i32(kCurrentVersion);
    // Passing the method through methodOf writes an out-of-range in-memory value as None.
    w.i32(int32_t(methodOf(int32_t(method))));
    w.i32(int32_t(records.size()));
    for (const auto& rec : records) w.bytes(rec.data(), rec.size());
}

bool TreatmentSettings::read(BinReader& r, int fileVersion) {
    reset();
    // The old layout stores the method and four ignored bytes, like a version-1 block.
    const int v = fileVersion < kFirstBlockFileVersion ? 1 : r.i32();
    if (r.failed()) return false;
    if (v > 0) {
        int m = r.i32();
        if (r.failed()) return false;
        method = methodOf(m);
    }
    // Version 1 ends after the method; the result of skipping its four trailing bytes is the
    // result of the read.
    if (v == 1) return r.skip(4);
    if (v > 1) {
        // Versions 2 and 3 hold the flags of the first four or five bars.
        const size_t size = v == 2 ? 4 : v == 3 ? 5 : 6;
        const int32_t n = r.count(size);
        if (r.failed()) return false;
        records.assign(size_t(n), {});
        for (auto& rec : records) r.bytes(rec.data(), size);
    }
    return r.ok();
}

void TreatmentSettings::fitToCourses(int courseCount) {
    records.resize(courseCount > 0 ? size_t(courseCount) : 0);
}

bool TreatmentSettings::treated(int course, int bar) const {
    if (records.empty() || bar < 0 || bar >= 6) return false;
    long n = long(records.size());
    // Negative courses wrap as well: with 4 records, course -1 gives -1, which is moved to 3.
    long c = course % n;
    if (c < 0) c += n;
    return records[size_t(c)][size_t(bar)] != 0;
}

void TreatmentSettings::toJson(JsonWriter& j) const {
    j.beginObject();
    j.field("method", int(method));
    j.key("records").beginArray();
    for (const auto& rec : records) {
        j.beginArray();
        for (uint8_t b : rec) j.value(int(b));
        j.endArray();
    }
    j.endArray();
    j.endObject();
}

} // namespace kentra
