/*
 * Serializes CostData as one fixed-length binary block, reads it back field by field, exports it
 * as JSON, and loads and saves cost files that hold just that block. kTail lists the fourteen
 * trailing figures as member pointers in file order, so write, read and toJson all walk the same
 * sequence. kTailNames must stay parallel to kTail for the JSON keys to match their values.
 */
#include "core/production/cost.h"

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/codepage.h"
#include "core/io/json_writer.h"

#include <algorithm>
#include <cstring>

namespace kentra {

namespace {

// The figures after the reserved cost, in file order.
constexpr double CostData::*kTail[] = {
    &CostData::polyLoss,      &CostData::spanLoss,       &CostData::nylonLoss, &CostData::polyTreatLoss,
    &CostData::spanTreatLoss, &CostData::nylonTreatLoss, &CostData::capa,      &CostData::machineCount,
    &CostData::cmtPerMachine, &CostData::rawLoss,        &CostData::rawMargin, &CostData::treatCost,
    &CostData::treatLoss,     &CostData::treatMargin,
};

// Same order and count as kTail; toJson pairs the two arrays by index.
const char* const kTailNames[] = {
    "polyLoss",       "spanLoss",  "nylonLoss",    "polyTreatLoss", "spanTreatLoss",
    "nylonTreatLoss", "capa",      "machineCount", "cmtPerMachine", "rawLoss",
    "rawMargin",      "treatCost", "treatLoss",    "treatMargin",
};

// Cost files are one block; anything much larger is not one.
constexpr uint64_t kMaxCostFile = 1 << 20;

} // namespace

void CostData::reset() {
    *this = CostData{};
}

// Capping strnlen at 127 bytes means a field with no terminator still yields at most 127 bytes.
CodePageText CostData::costName(int index) const {
    if (index < 0 || index >= kCostNames) return {};
    const auto& field = costNames[size_t(index)];
    return CodePageText::fromBytes(std::string(field.data(), strnlen(field.data(), kNameField - 1)));
}

void CostData::setCostName(int index, const CodePageText& text) {
    if (index < 0 || index >= kCostNames) return;
    const std::string& name = text.bytes();
    auto& field = costNames[size_t(index)];
    field.fill(0);
    // Stops at the first zero byte or after 127 bytes, whichever comes first. After fill(0) the
    // last byte of the field always stays zero.
    size_t n = strnlen(name.data(), std::min(name.size(), kNameField - 1));
    std::memcpy(field.data(), name.data(), n);
}

// The block comes to 4 + 8 + 8 + 8 × 128 + 7 × 8 + 8 + 14 × 8 = 1220 bytes, matching kBlockSize.
void CostData::write(BinWriter& w) const {
    w.i32(kCurrentVersion);
    w.f64(exchangeRate);
    w.f64(workDays);
    for (const auto& field : costNames) w.bytes(field.data(), field.size());
    for (double v : costValues) w.f64(v);
    w.f64(reservedCost);
    for (auto member : kTail) w.f64(this->*member);
}

bool CostData::read(BinReader& r) {
    reset();
    const int v = r.i32();
    if (r.failed()) return false;
    // A version below 1 holds no fields, so the defaults set by reset stand. Versions above 1 are
    // read with the version 1 layout.
    if (v < 1) return true;
    // Fields are taken one by one, so a short block keeps the ones it holds.
    auto f64 = [&r](double& out) {
        double d = r.f64();
        if (r.ok()) out = d;
    };
    f64(exchangeRate);
    f64(workDays);
    for (auto& field : costNames) {
        // The name is read into a temporary first, so a short read leaves the field zero-filled
        // from reset.
        std::array<char, kNameField> bytes;
        if (r.bytes(bytes.data(), bytes.size())) field = bytes;
    }
    for (double& value : costValues) f64(value);
    f64(reservedCost);
    for (auto member : kTail) f64(this->*member);
    return r.ok();
}

void CostData::toJson(JsonWriter& j, const char* codePage) const {
    j.beginObject();
    j.field("exchangeRate", exchangeRate);
    j.field("workDays", workDays);
    j.key("costNames").beginArray();
    for (int i = 0; i < kCostNames; ++i) j.value(codepageToUtf8(costName(i).bytes(), codePage));
    j.endArray();
    j.key("costValues").beginArray();
    for (double v : costValues) j.value(v);
    j.endArray();
    j.field("reservedCost", reservedCost);
    for (size_t i = 0; i < std::size(kTail); ++i) j.field(kTailNames[i], this->*kTail[i]);
    j.endObject();
}

ReadStatus saveCostFile(const std::string& path, const CostData& cost) {
    BinWriter w;
    cost.write(w);
    return saveFileAtomic(path, w.buffer());
}

ReadStatus loadCostFile(const std::string& path, CostData& cost) {
    // Resetting first means that a file which cannot be read leaves the defaults in place.
    cost.reset();
    std::vector<uint8_t> bytes;
    ReadStatus res = readWholeFile(path, bytes, kMaxCostFile);
    if (res != ReadStatus::Ok) return res;
    BinReader r(bytes);
    return cost.read(r) ? ReadStatus::Ok : ReadStatus::Damaged;
}

} // namespace kentra
