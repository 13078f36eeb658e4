/*
 * Reads and writes yarn design files and turns a design into a yarn-table entry. A file holds a
 * header, colour components, a block of figures and one or two pictures. decodeYarnDesign fills a
 * local record and runs the same value checks the writer applies. Only on success does it replace
 * the caller's record, keeping the caller's file name. readYarnDesign and writeYarnDesign wrap it
 * with the file system, and the writer first derives the dyed figures in place.
 */
#include "core/yarn/yarn_design.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/imaging/corvan_bitmap.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/file_io.h"
#include "core/yarn/yarn.h"
#include "core/yarn/yarn_list.h"

namespace kentra {

namespace {

// A hostile twist must not overflow the int32 it is stored in.
int32_t negatedTrunc(double v) {
    // Truncates, then flips the sign, saturating at the int32 limits: 393.7 gives -393.
    const double t = -std::trunc(v);
    if (t >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (t <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

// Smallest component record: four bytes, five int32 without tpm, 32 colour bytes.
constexpr size_t kComponentMinSize = 4 + 4 * 4 + 32;

// Field order must match writeComponent; files before kYarnDesignTpmVersion carry no tpm, which is
// then derived from tpi.
bool readComponent(BinReader& r, uint16_t version, TInfor& c) {
    c.countUnit = r.u8();
    c.type = r.u8();
    c.twistDirection = r.u8();
    c.hair = r.u8();
    c.count = r.i32();
    c.tpi = r.i32();
    c.tpm = version >= kYarnDesignTpmVersion ? r.i32() : tpmFromTpi(c.tpi);
    c.colorCount = r.i32();
    for (auto& col : c.colors) r.bytes(col.data(), col.size());
    const int32_t n = r.count(4);
    if (r.failed()) return false;
    // More entries than colours could not be edited; the check bounds the allocation as well.
    if (n > kMaxComponentColors) {
        r.fail();
        return false;
    }
    std::vector<TInforEntry> entries(static_cast<size_t>(n));
    for (auto& e : entries) {
        e.colorIndex = int16_t(r.u16());
        e.value = int16_t(r.u16());
    }
    // setEntries keeps entryCount equal to the vector size, which yarnDesignValuesUsable checks.
    c.setEntries(std::move(entries));
    return r.ok();
}

// tpm is always written; the entry count comes from the vector instead of entryCount.
void writeComponent(BinWriter& w, const TInfor& c) {
    w.u8(c.countUnit);
    w.u8(c.type);
    w.u8(c.twistDirection);
    w.u8(c.hair);
    w.i32(c.count);
    w.i32(c.tpi);
    w.i32(c.tpm);
    w.i32(c.colorCount);
    for (const auto& col : c.colors) w.bytes(col.data(), col.size());
    w.i32(int32_t(c.entries.size()));
    for (const auto& e : c.entries) {
        w.u16(uint16_t(e.colorIndex));
        w.u16(uint16_t(e.value));
    }
}

// A stored byte size: negative or more than the rest holds is damage, never an allocation.
bool readPictureBytes(BinReader& r, int32_t size, std::vector<uint8_t>& out) {
    if (size < 0) {
        r.fail();
        return false;
    }
    const uint8_t* p = r.view(size_t(size));
    if (!p) return false;
    out.assign(p, p + size);
    return true;
}

} // namespace

int32_t tpmFromTpi(int32_t tpi) {
    // 100 cm per metre over 2.54 cm per inch: 10 tpi gives -trunc(393.7) = -393, so the result has
    // the opposite sign of its input.
    return negatedTrunc(double(tpi) * 100.0 / 2.54);
}

int32_t tpiFromTpm(int32_t tpm) {
    // The reverse scale: 393 tpm gives -trunc(9.98) = -9.
    return negatedTrunc(double(tpm) * 2.54 / 100.0);
}

void TInfor::setEntries(std::vector<TInforEntry> e) {
    entries = std::move(e);
    entryCount = int32_t(entries.size());
}

void copyComponent(TInfor& to, const TInfor& from) {
    to = from;
    // The copy's entries are renumbered 0, 1, 2 by position, whatever colour indices the source
    // held.
    for (size_t i = 0; i < to.entries.size(); ++i) to.entries[i].colorIndex = int16_t(i);
}

void TYarnData::setComponents(std::vector<TInfor> c) {
    components = std::move(c);
    // componentCount is a byte, so more than 255 components still record 255; the colour total is
    // summed in 64 bits and clamped to int32.
    componentCount = uint8_t(std::min<size_t>(components.size(), 255));
    int64_t total = 0;
    for (const auto& k : components) total += k.colorCount;
    colorTotal = int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

void TYarnData::setPicture(std::vector<uint8_t> bytes) {
    picture = std::move(bytes);
    pictureSize = int32_t(picture.size());
}

void TYarnData::setFancyPicture(std::vector<uint8_t> bytes) {
    fancyPicture = std::move(bytes);
    fancySize = int32_t(fancyPicture.size());
}

int16_t defaultBaseDataValue(uint8_t type, int32_t colorCount) {
    // Melange splits 100 in integer steps, 3 colours giving 33, and a count of zero or less gives
    // 100. Rainbow gives 1, every other type 0.
    if (type == kYarnMelange) return colorCount > 0 ? int16_t(100 / colorCount) : 100;
    if (type == kYarnRainbow) return 1;
    return 0;
}

bool yarnDesignValuesUsable(const TYarnData& d) {
    // The stored counts must agree with their vectors and stay within the limits.
    if (d.components.size() > size_t(kMaxYarnComponents) || d.componentCount != d.components.size())
        return false;
    for (const auto& c : d.components) {
        if (c.colorCount < 1 || c.colorCount > kMaxComponentColors) return false;
        if (c.entries.size() > size_t(kMaxComponentColors) || size_t(c.entryCount) != c.entries.size())
            return false;
    }
    // A NaN or infinite figure would spread into the yarn list's thickness and count.
    for (double v : {d.diameterPixels, d.diameterMm, d.fancyThickness, d.fancyRepeat})
        if (!std::isfinite(v)) return false;
    if (d.pictureWidth < 0 || d.pictureHeight < 0 || d.fancySize < 0) return false;
    if (size_t(d.pictureSize) != d.picture.size() || d.picture.size() > size_t(INT32_MAX)) return false;
    // The fancy size has to match its bytes only when the fancy picture is in use.
    if (d.fancy == 1 && size_t(d.fancySize) != d.fancyPicture.size()) return false;
    return true;
}

std::vector<uint8_t> encodeYarnDesign(const TYarnData& d) {
    BinWriter w;
    w.reserve(128 + d.picture.size() + (d.fancy == 1 ? d.fancyPicture.size() : 0));
    // The two tag bytes and the version form the 32-bit head decodeYarnDesign reads, with the
    // version in the high half.
    w.u8('R');
    w.u8('B');
    w.u16(kYarnDesignVersion);
    w.u8(d.countUnit);
    // These header figures are written as unsigned 16-bit values and read back as int16.
    w.u16(uint16_t(d.resolution));
    w.u16(uint16_t(d.length));
    w.u16(uint16_t(d.bandHeight));
    w.u16(uint16_t(d.thickness));
    w.u8(d.dyed);
    // The count byte comes from the vector; writeYarnDesign validates first, so there it equals
    // componentCount.
    w.u8(uint8_t(d.components.size()));
    w.i32(d.tpi);
    w.i32(d.tpm);
    w.i32(d.totalCount);
    w.u8(d.twistDirection);
    w.u8(d.hairEffect);
    w.u8(d.fancy);
    for (const auto& c : d.components) writeComponent(w, c);
    w.f64(d.diameterPixels);
    w.i32(d.pictureWidth);
    w.i32(d.pictureHeight);
    w.f64(d.diameterMm);
    w.f64(d.fancyThickness);
    w.f64(d.fancyRepeat);
    w.i32(d.measureTop);
    w.i32(d.measureBottom);
    w.i32(d.hairDensity);
    w.i32(d.hairLength);
    w.i32(int32_t(d.picture.size()));
    // Without a fancy picture the stored fancySize is written but no bytes follow; the reader then
    // reads no bytes either.
    w.i32(d.fancy == 1 ? int32_t(d.fancyPicture.size()) : d.fancySize);
    w.bytes(d.picture.data(), d.picture.size());
    if (d.fancy == 1) w.bytes(d.fancyPicture.data(), d.fancyPicture.size());
    return std::move(w.buffer());
}

ReadStatus decodeYarnDesign(const uint8_t* data, size_t size, TYarnData& out) {
    BinReader r(data, size);
    // The tag in the low half is never compared.
    const uint32_t head = r.u32();
    if (r.failed()) return ReadStatus::Damaged;
    const uint16_t version = uint16_t(head >> 16);
    // Newer files are refused instead of being misread.
    if (version > kYarnDesignVersion) return ReadStatus::VersionError;

    TYarnData d;
    d.version = version;
    d.countUnit = r.u8();
    d.resolution = int16_t(r.u16());
    d.length = int16_t(r.u16());
    d.bandHeight = int16_t(r.u16());
    d.thickness = int16_t(r.u16());
    d.dyed = r.u8();
    const uint8_t componentCount = r.u8();
    d.tpi = r.i32();
    d.tpm = version >= kYarnDesignTpmVersion ? r.i32() : tpmFromTpi(d.tpi);
    d.totalCount = r.i32();
    d.twistDirection = r.u8();
    d.hairEffect = r.u8();
    d.fancy = r.u8();
    if (r.failed()) return ReadStatus::Damaged;
    // Each component needs at least kComponentMinSize bytes, so the count is bounded by what
    // remains before the vector is allocated.
    if (componentCount > kMaxYarnComponents || size_t(componentCount) > r.remaining() / kComponentMinSize)
        return ReadStatus::Damaged;
    std::vector<TInfor> components(componentCount);
    for (auto& c : components)
        if (!readComponent(r, version, c)) return ReadStatus::Damaged;
    d.setComponents(std::move(components));
    d.diameterPixels = r.f64();
    d.pictureWidth = r.i32();
    d.pictureHeight = r.i32();
    d.diameterMm = r.f64();
    d.fancyThickness = r.f64();
    // Only files after the tpm version store fancyRepeat; older ones get 0.
    d.fancyRepeat = version > kYarnDesignTpmVersion ? r.f64() : 0.0;
    d.measureTop = r.i32();
    d.measureBottom = r.i32();
    d.hairDensity = r.i32();
    d.hairLength = r.i32();
    d.pictureSize = r.i32();
    d.fancySize = r.i32();
    if (r.failed()) return ReadStatus::Damaged;
    if (!readPictureBytes(r, d.pictureSize, d.picture)) return ReadStatus::Damaged;
    if (d.fancy == 1 && !readPictureBytes(r, d.fancySize, d.fancyPicture)) return ReadStatus::Damaged;
    // A zero pixel diameter falls back to the header thickness.
    if (d.diameterPixels == 0.0) d.diameterPixels = d.thickness;
    if (!yarnDesignValuesUsable(d)) return ReadStatus::Damaged;
    // Only the caller's file name survives; everything else is replaced.
    d.fileName = out.fileName;
    out = std::move(d);
    return ReadStatus::Ok;
}

ReadStatus readYarnDesign(TYarnData& d, const std::string& path) {
    std::error_code ec;
    // A missing file is NotFound; readWholeFile is given an upper limit on the size it loads.
    if (!std::filesystem::exists(path, ec)) return ReadStatus::NotFound;
    std::vector<uint8_t> bytes;
    if (const ReadStatus s = readWholeFile(path, bytes, kMaxYarnDesignFileBytes); s != ReadStatus::Ok)
        return s;
    TYarnData read;
    const ReadStatus result = decodeYarnDesign(bytes.data(), bytes.size(), read);
    if (result != ReadStatus::Ok) return result;
    // The name is the last path component; d is untouched on any failure.
    read.fileName = std::filesystem::path(path).filename().string();
    d = std::move(read);
    return ReadStatus::Ok;
}

ReadStatus writeYarnDesign(TYarnData& d, const std::string& path) {
    // A dyed design's figures are derived from thickness in d itself before validation, so they
    // stay even if writing fails. Example: thickness 6 at 300 pixels per inch gives 25.4 / 300 * 6
    // = 0.508 mm.
    if (d.dyed) {
        d.diameterPixels = d.thickness;
        // Without a resolution there is no millimetre figure to derive; the old one stays.
        if (d.resolution > 0) d.diameterMm = 25.4 / d.resolution * d.thickness;
    }
    // A record failing the checks is never written.
    if (!yarnDesignValuesUsable(d)) return ReadStatus::WriteError;
    return saveFileAtomic(path, encodeYarnDesign(d)) == ReadStatus::Ok ? ReadStatus::Ok
                                                                       : ReadStatus::WriteError;
}

void drawYarnDesignThumbnail(const TYarnData& d, TCorvanBitmap& canvas, int x, int y, int width) {
    if (canvas.empty() || width <= 0) return;
    // A dyed picture's rows are pictureWidth pixels long; other designs store a fixed number of
    // columns per row.
    const size_t stride =
        d.dyed ? size_t(std::max(d.pictureWidth, 0)) * 3 : size_t(kYarnDesignStoredColumns) * 3;
    // Only this many columns come from the picture; columns past it are white.
    const int fromPicture = std::min({d.pictureWidth, kYarnDesignStoredColumns, width});
    // The ends are computed in 64 bits so that x + width cannot overflow, and drawing stays inside
    // the canvas.
    const int x0 = std::max(x, 0), x1 = int(std::min<int64_t>(int64_t(x) + width, canvas.width()));
    const int y0 = std::max(y, 0), y1 = int(std::min<int64_t>(int64_t(y) + kYarnDesignRows, canvas.height()));
    for (int cy = y0; cy < y1; ++cy) {
        const size_t row = size_t(cy - y);
        for (int cx = x0; cx < x1; ++cx) {
            const int col = cx - x;
            uint32_t colour = 0xFFFFFF;
            const size_t at = row * stride + size_t(col) * 3;
            // A picture shorter than its stated width and rows shows white where it ends.
            if (col < fromPicture && at + 3 <= d.picture.size())
                colour = uint32_t(d.picture[at + 2]) | uint32_t(d.picture[at + 1]) << 8 |
                         uint32_t(d.picture[at]) << 16;
            canvas.SetPixel(cx, cy, colour);
        }
    }
}

int importYarnDesignIntoRow(std::vector<Yarn>& yarns, int row, const TYarnData& d,
                            std::vector<uint8_t> image) {
    // Bytes that are not whole 300-byte rows, or too many for imageSize, give -1 before yarns is
    // touched.
    if (image.size() % (3 * kYarnImageRows) != 0 || image.size() > size_t(INT32_MAX)) return -1;
    // Rows count from 1; row 0 or less, or a row yarnAtRow does not find, appends a new default
    // yarn.
    Yarn* target = row >= 1 ? yarnAtRow(yarns, row) : nullptr;
    if (!target) {
        yarns.push_back(createDefaultYarn());
        target = &yarns.back();
    }
    Yarn& y = *target;
    y.costPerKg = 0;
    y.contraction = 0;
    y.reflectance = 0.3;
    y.transmittance = 0.3;
    y.opticalProperty = 6;
    y.filaments = 20;
    // Dyed designs get material 2, indirect-unit designs 4, the rest 0.
    y.material = d.dyed ? 2 : isIndirectCountUnit(d.countUnit) ? 4 : 0;
    // plainYarn is only ever set to 1 here; an existing row otherwise keeps its old value.
    if (d.components.size() == 1 && d.components[0].type == kYarnNormal && !d.hairEffect && !d.fancy &&
        !d.dyed)
        y.plainYarn = 1;
    // A painted yarn has no count: take the one whose simulated width at 20 filaments is its diameter.
    // Every other figure reads `count` in denier, so a design's count is converted from its unit;
    // the picture keeps the design's own diameter in `thickness`.
    const double width = 0.05 * d.diameterMm;
    y.count = d.dyed ? 3899879.9999999995 / (3 * std::log(20.0) + 2) * width * width
                     : countInDenier(d.totalCount, d.countUnit);
    y.thickness = d.diameterMm;
    y.resolution = d.resolution;
    // The count above is in Denier, so the unit is recorded as index 1's code.
    y.countUnit = countUnitCode(1);
    // The file system's name, in UTF-8 or (older names) the code page.
    y.name = CodePageText::fromUtf8(designTextUtf8(d.fileName)).cut(kYarnTextMax);
    y.code.clear();
    y.maker.clear();
    y.date.clear();
    // The colour is the average of the non-white pixels, packed as YarnColourChange packs it; an
    // empty or all-white image gives white.
    uint64_t sum[3] = {0, 0, 0}, n = 0;
    for (size_t i = 0; i + 2 < image.size(); i += 3) {
        if (image[i] == 255 && image[i + 1] == 255 && image[i + 2] == 255) continue;
        for (int c = 0; c < 3; ++c) sum[c] += image[i + c];
        ++n;
    }
    y.color = n ? int32_t((sum[2] / n) | (sum[1] / n) << 8 | (sum[0] / n) << 16) : 0xFFFFFF;
    y.hasImage = 1;
    y.setImage(std::move(image));
    // The returned index is the yarn's position in the vector, taken from the pointer.
    return int(target - yarns.data());
}

std::string withYarnDesignExtension(const std::string& name) {
    const std::string ext = kYarnDesignExtension;
    // A name already ending in the extension is returned unchanged; the comparison is
    // case-sensitive.
    if (name.size() >= 5 && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) return name;
    return name + ext;
}

} // namespace kentra
