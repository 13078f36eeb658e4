/*
 * Yarn records and their count units. A unit code is first mapped to a list index 0..5. That index
 * picks the name, list text and diameter constant from one table, and the conversion factor from
 * another. The yarn and yarn-use blocks are read field by field through helpers that store a value
 * only while the reader is still sound. A short block therefore stops filling fields where the
 * damage starts and leaves the rest as the caller had them. The writers emit the same fields in
 * the same order.
 */
#include "core/yarn/yarn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kentra {

// Updating both together keeps imageWidth, which divides imageSize, in step with the bytes.
void Yarn::setImage(std::vector<uint8_t> bytes) {
    image = std::move(bytes);
    imageSize = int32_t(image.size());
}

Yarn createDefaultYarn() {
    return Yarn{};
}

namespace {

struct CountUnit {
    uint8_t code;
    const char* name;
    const char* listText;
    double k;
};

// Rows are in list order, so a row's position is the index countUnitIndex returns for its code; k
// is the constant yarnDiameter divides or multiplies by.
constexpr CountUnit kUnits[kCountUnitCount] = {
    {0x00, "Tex", "Common [Tex]", 674.33},      {0x01, "Denier", "Chemical Fibers [Denier]", 2023.0},
    {0x80, "Cotton", "Cotton [Cotton]", 26.95}, {0x81, "Worsted", "Worsted, Silk [Worsted]", 21.3},
    {0x82, "Y.S.W", "Woolen [Woolen]", 13.5},   {0x83, "Linen", "Linen [Linen]", 16.0},
};

// Rows: source Denier..Linen, columns: target Denier..Linen.
constexpr double kCountFactor[5][5] = {
    {1, 5315, 7972, 17439, 14882},   {5315, 1, 1.503, 3.281, 2.8},    {7972, 0.665, 1, 2.188, 1.867},
    {17439, 0.304, 0.458, 1, 0.854}, {14882, 0.357, 0.537, 1.171, 1},
};

// Adds 0.5 and truncates toward zero. Values an int32 cannot hold saturate, NaN gives 0: the
// conversion of such a double is undefined.
int32_t roundHalfUp(double x) {
    // Halves go up: 2.5 gives 3, but -2.5 gives trunc(-2.0) = -2. An infinite value, such as a
    // conversion dividing by a zero count, saturates instead of wrapping.
    double t = std::trunc(x + 0.5);
    if (std::isnan(t)) return 0;
    if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(t);
}

// Fixed text fields end at the first zero byte and keep at most 255 bytes.
std::string fixedText(std::string s) {
    // strnlen stops at the first zero byte or the string's end, so "ab\0cd" becomes "ab"; a
    // 300-byte text keeps 255.
    size_t n = strnlen(s.data(), s.size());
    if (n > kYarnTextMax) n = kYarnTextMax;
    s.resize(n);
    return s;
}

void writeFixedText(BinWriter& w, const CodePageText& s) {
    w.countedText(fixedText(s.bytes()));
}

// The getter always runs so the reader advances, but the field is written only if that read left
// the reader sound; T(v) narrows the read type to the field's.
template <class T, class Get> void take(BinReader& r, T& field, Get get) {
    auto v = get();
    if (r.ok()) field = T(v);
}

void takeFixedText(BinReader& r, CodePageText& field) {
    std::string s = r.countedText();
    if (r.ok()) field = CodePageText::fromBytes(fixedText(std::move(s)));
}

void takeText(BinReader& r, CodePageText& field) {
    std::string s = r.countedText();
    if (r.ok()) field = CodePageText::fromBytes(std::move(s));
}

} // namespace

uint8_t countUnitCode(int index) {
    return index >= 0 && index < kCountUnitCount ? kUnits[index].code : 0x00;
}

int countUnitIndex(uint8_t code) {
    // Bit 7 picks the group, the low bits the unit: 0x00 gives 0 and any other direct code 1;
    // 0x80, 0x81, 0x82 give 2, 3, 4, and 0x83 or any higher low bits give 5.
    unsigned low = code & 0x7F;
    if (!(code & 0x80)) return low == 0 ? 0 : 1;
    return low <= 2 ? int(2 + low) : 5;
}

const char* countUnitName(int index) {
    return index >= 0 && index < kCountUnitCount ? kUnits[index].name : "";
}
const char* countUnitListText(int index) {
    return index >= 0 && index < kCountUnitCount ? kUnits[index].listText : "";
}
double countUnitDiameterK(int index) {
    return index >= 0 && index < kCountUnitCount ? kUnits[index].k : 0.0;
}

// Works on indices. Tex and Denier differ by a factor of 9. The factor table has no Tex row or
// column, so a Tex side uses the Denier row or column and the result is then divided by 9 in
// integer arithmetic.
int32_t convertCount(double x, uint8_t sourceCode, uint8_t targetCode) {
    int s = countUnitIndex(sourceCode);
    int t = countUnitIndex(targetCode);
    if (s == t) return roundHalfUp(x);
    if (s == 0 && t == 1) return roundHalfUp(9.0 * x);
    if (s == 1 && t == 0) return roundHalfUp(x / 9.0);
    bool texStep = false;
    double f;
    if (s == 0) {
        f = kCountFactor[0][t - 1];
        texStep = true;
    } else if (t == 0) {
        f = kCountFactor[s - 1][0];
        texStep = true;
    } else {
        f = kCountFactor[s - 1][t - 1];
    }
    // A step through Denier or Tex divides the factor by the count; between two indirect units it
    // multiplies. Example: 40 Tex to Cotton is round(5315 / 40) = 133, then 133 / 9 = 14; 40
    // Cotton to Worsted is round(1.503 * 40) = 60.
    if (s == 1 || t == 1 || texStep) {
        int32_t r = roundHalfUp(f / x);
        return texStep ? r / 9 : r;
    }
    return roundHalfUp(f * x);
}

// Same factors as convertCount but kept as a double: Tex times 9, Denier as is, an indirect count
// divides its Denier-column factor, so 40 Cotton gives 5315 / 40 = 132.875. NaN and infinities
// also give 0.
double countInDenier(double value, uint8_t unitCode) {
    if (!(value > 0) || !std::isfinite(value)) return 0.0;
    const int s = countUnitIndex(unitCode);
    if (s == 0) return 9.0 * value;
    if (s == 1) return value;
    return kCountFactor[s - 1][0] / value;
}

double yarnDiameter(uint16_t resolution, int16_t count, uint8_t unitCode) {
    // A count of zero or less has no diameter; the formulas would give NaN or infinity.
    if (count <= 0) return 0.0;
    // In an indirect unit the root of the count divides the resolution, in a direct one it
    // multiplies it. Example: 100 Denier at 300 gives 10 * 300 / 2023, about 1.48 pixels; 40
    // Cotton at 300 gives 300 / (6.32 * 26.95), about 1.76.
    double k = countUnitDiameterK(countUnitIndex(unitCode));
    double root = std::sqrt(double(count));
    if (isIndirectCountUnit(unitCode)) return double(resolution) / (root * k);
    return root * double(resolution) / k;
}

// Empty input gives 0 either way. In an indirect unit two components of 20 give 1 / (1/20 + 1/20)
// = 10; a component of 0 makes the sum infinite and the result 0.
double resultantCount(const std::vector<double>& counts, uint8_t unitCode) {
    double sum = 0.0;
    if (!isIndirectCountUnit(unitCode)) {
        for (double c : counts) sum += c;
        return sum;
    }
    for (double c : counts) sum += 1.0 / c;
    return sum != 0.0 ? 1.0 / sum : 0.0;
}

std::string materialText(const Yarn& y) {
    switch (y.material) {
    case 0:
        return "P";
    case 1:
        return "N";
    case 2:
        return "-";
    case 3:
        return "SPANDEX";
    case 4:
        return "COTTON";
    case 5:
        return y.customMaterial.utf8();
    default:
        return {};
    }
}

// Unlike materialText, code 2 gives no prefix at all, and codes 0 and 1 gain "/F".
static std::string materialPrefix(const Yarn& y) {
    switch (y.material) {
    case 0:
        return "P/F ";
    case 1:
        return "N/F ";
    case 3:
        return "SPANDEX ";
    case 4:
        return "COTTON ";
    case 5:
        return y.customMaterial.utf8() + " ";
    default:
        return {};
    }
}

std::string opticalPropertyText(const Yarn& y) {
    static const char* const kNames[] = {"SD", "FD", "CD", "SPK", "BRT", "PDD", "-", "SDY", "AMT"};
    if (y.opticalProperty < 9) return kNames[y.opticalProperty];
    if (y.opticalProperty == 9) return y.customOpticalProperty.utf8();
    return {};
}

std::string specText(const Yarn& y) {
    // Optical property 6 is left out, which leaves a trailing space after the filaments.
    std::string optical = y.opticalProperty == 6 ? std::string() : opticalPropertyText(y);
    char countText[64];
    // The count is truncated toward zero: count 40.7, 20 filaments, material 0 and optical 0 read
    // "P/F 40/20 SD". A non-finite count prints 0.
    double whole = std::trunc(y.count);
    if (std::isfinite(whole))
        std::snprintf(countText, sizeof countText, "%.0f", whole);
    else
        std::snprintf(countText, sizeof countText, "0");
    // A count such as -0.4 truncates to -0.0, which %.0f prints as "-0".
    if (std::strcmp(countText, "-0") == 0) std::strcpy(countText, "0");
    return materialPrefix(y) + countText + "/" + std::to_string(y.filaments) + " " + optical;
}

// Inverse of contractionFromPercent: 0.25 shows 80 and -0.2 shows 125. The denominator is kept at
// 0.01 or more, so a value of -0.99 or below shows 10000.
double contractionPercent(double contraction) {
    return 100.0 / std::max(contraction + 1.0, 0.01);
}

double contractionFromPercent(double percent) {
    // Entries under 100, and NaN, count as 100 and store 0; 125 stores 100 / 125 - 1 = -0.2.
    // Stored values thus run from -1 up to 0.
    if (!(percent >= 100.0)) percent = 100.0;
    return 100.0 / percent - 1.0;
}

void writeYarn(BinWriter& w, const Yarn& y) {
    // readYarn decides which fields follow from this number, so the order below must match its
    // reads.
    w.i32(4);
    writeFixedText(w, y.name);
    writeFixedText(w, y.code);
    writeFixedText(w, y.reservedText);
    writeFixedText(w, y.maker);
    writeFixedText(w, y.date);
    w.i32(y.reservedInt);
    w.f64(y.costPerKg);
    w.f64(y.count);
    w.i32(y.filaments);
    w.u8(y.material);
    w.u8(y.opticalProperty);
    w.f64(y.contraction);
    w.f64(y.reflectance);
    w.f64(y.transmittance);
    w.i32(y.color);
    w.u8(y.plainYarn);
    w.u8(y.hasImage);
    // The size is written even when hasImage is 0, so the reader always meets it.
    w.i32(int32_t(y.image.size()));
    w.bytes(y.image.data(), y.image.size());
    // The reader tests the same hasImage byte it has just read to know whether these three follow.
    if (y.hasImage == 1) {
        w.f64(y.thickness);
        w.i32(y.resolution);
        w.u8(y.countUnit);
    }
    w.countedText(y.customMaterial.bytes());
    w.countedText(y.customOpticalProperty.bytes());
}

bool readYarn(BinReader& r, Yarn& y) {
    int32_t v = r.i32();
    if (r.failed()) return false;
    // A version of zero or less is an empty block: nothing more is read and the yarn keeps its
    // values.
    if (v <= 0) return true;
    // Only the texts the block carries are cleared: a version-1 block leaves name and code.
    if (v > 1) {
        y.name.clear();
        y.code.clear();
    }
    y.reservedText.clear();
    y.maker.clear();
    y.date.clear();
    if (v > 1) {
        takeFixedText(r, y.name);
        takeFixedText(r, y.code);
    }
    takeFixedText(r, y.reservedText);
    takeFixedText(r, y.maker);
    takeFixedText(r, y.date);
    take(r, y.reservedInt, [&] { return r.i32(); });
    // costPerKg exists from version 2, the custom texts from 3, resolution and count unit from 4.
    if (v > 1) take(r, y.costPerKg, [&] { return r.f64(); });
    take(r, y.count, [&] { return r.f64(); });
    take(r, y.filaments, [&] { return r.i32(); });
    take(r, y.material, [&] { return r.u8(); });
    take(r, y.opticalProperty, [&] { return r.u8(); });
    take(r, y.contraction, [&] { return r.f64(); });
    take(r, y.reflectance, [&] { return r.f64(); });
    take(r, y.transmittance, [&] { return r.f64(); });
    take(r, y.color, [&] { return r.i32(); });
    take(r, y.plainYarn, [&] { return r.u8(); });
    take(r, y.hasImage, [&] { return r.u8(); });
    // The image size is checked against the rest of the input before anything is allocated.
    int32_t size = r.count(1);
    if (r.ok()) {
        // With fewer bytes left than the size, there is no view and the image stays as it was.
        const uint8_t* p = r.view(size_t(size));
        if (p) y.setImage(std::vector<uint8_t>(p, p + size));
    }
    if (y.hasImage == 1) {
        take(r, y.thickness, [&] { return r.f64(); });
        if (v > 3) {
            take(r, y.resolution, [&] { return r.i32(); });
            take(r, y.countUnit, [&] { return r.u8(); });
        }
    }
    if (v > 2) {
        takeText(r, y.customMaterial);
        takeText(r, y.customOpticalProperty);
    }
    return r.ok();
}

void writeYarnUse(BinWriter& w, const YarnUse& u) {
    w.i32(1);
    w.i32(u.yarnIndex);
    w.i32(u.barIndex);
    w.i32(u.endsPerBeam);
    w.i32(u.beamCount);
    w.i32(u.totalEnds);
    w.f64(u.lengthPerYard);
    w.f64(u.weightPerYard);
    w.f64(u.percent);
    w.i32(u.runInPerRack);
}

bool readYarnUse(BinReader& r, YarnUse& u) {
    int32_t v = r.i32();
    if (r.failed()) return false;
    if (v <= 0) return true;
    take(r, u.yarnIndex, [&] { return r.i32(); });
    take(r, u.barIndex, [&] { return r.i32(); });
    take(r, u.endsPerBeam, [&] { return r.i32(); });
    take(r, u.beamCount, [&] { return r.i32(); });
    take(r, u.totalEnds, [&] { return r.i32(); });
    take(r, u.lengthPerYard, [&] { return r.f64(); });
    take(r, u.weightPerYard, [&] { return r.f64(); });
    take(r, u.percent, [&] { return r.f64(); });
    take(r, u.runInPerRack, [&] { return r.i32(); });
    return r.ok();
}

bool readLegacyYarnEntry(BinReader& r, int position, Yarn& yarn, YarnUse& use) {
    // The entry is taken from the outer reader in one piece and read by its own reader, so the
    // outer position moves exactly 64 bytes; the reads below use all 64, with four skipped after
    // totalEnds.
    const uint8_t* p = r.view(kLegacyYarnEntrySize);
    if (!p) return false;
    BinReader e(p, kLegacyYarnEntrySize);
    yarn = createDefaultYarn();
    use = YarnUse{};
    use.yarnIndex = position;
    use.barIndex = e.i32();
    yarn.material = uint8_t(e.i32());
    yarn.count = e.f64();
    yarn.filaments = e.i32();
    yarn.opticalProperty = uint8_t(e.i32());
    yarn.color = e.i32();
    use.runInPerRack = e.i32();
    use.lengthPerYard = e.f64();
    use.totalEnds = e.i32();
    e.skip(4);
    use.weightPerYard = e.f64();
    use.percent = e.f64();
    return true;
}

} // namespace kentra
