#pragma once
// Yarn records of the design's yarn table, yarn uses, count units and their file blocks.
#include <cstdint>
#include <string>
#include <vector>

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/codepage.h"

namespace kentra {

// The fixed text fields of a yarn hold at most this many bytes.
constexpr size_t kYarnTextMax = 255;
// Rows of a yarn image; its width in pixels is imageSize / 300.
constexpr int kYarnImageRows = 100;

struct Yarn {
    CodePageText name;
    CodePageText code;
    CodePageText reservedText;
    CodePageText maker;
    CodePageText date;
    int32_t reservedInt = 0;
    double costPerKg = 0.0;
    double count = 40.0;
    int32_t filaments = 20;
    double thickness = 0.0;
    int32_t resolution = 0;
    uint8_t countUnit = 0;
    uint8_t material = 0;
    uint8_t opticalProperty = 0;
    CodePageText customMaterial;
    CodePageText customOpticalProperty;
    double contraction = 0.0;
    double reflectance = 0.3;
    double transmittance = 0.3;
    int32_t color = 0xFFFFFF;
    uint8_t plainYarn = 0;
    uint8_t hasImage = 0;
    // imageSize always equals image.size(); 100 rows of (imageSize / 300) pixels, blue-green-red.
    int32_t imageSize = 0;
    std::vector<uint8_t> image;

    int imageWidth() const { return imageSize / (3 * kYarnImageRows); }
    // Replaces the image (bytes may be empty to remove it).
    void setImage(std::vector<uint8_t> bytes);
};

struct YarnUse {
    int32_t yarnIndex = 0;
    int32_t barIndex = 0;
    int32_t endsPerBeam = 0;
    int32_t beamCount = 0;
    int32_t totalEnds = 0;
    double lengthPerYard = 0.0;
    double weightPerYard = 0.0;
    double percent = 0.0;
    int32_t runInPerRack = 0;
};

Yarn createDefaultYarn();

// Count units: index 0..5 in list order; codes 0x00 Tex, 0x01 Denier, 0x80 Cotton, 0x81 Worsted,
// 0x82 Y.S.W, 0x83 Linen. Bit 7 set marks an indirect (length per mass) system.
constexpr int kCountUnitCount = 6;
uint8_t countUnitCode(int index);         // index outside 0..5 gives the Tex code
int countUnitIndex(uint8_t code);         // never fails: unknown low bits map to the group's last unit
const char* countUnitName(int index);     // "Tex", "Denier", ...; "" outside 0..5
const char* countUnitListText(int index); // "Common [Tex]", ...; "" outside 0..5
double countUnitDiameterK(int index);     // diameter constant K; 0 outside 0..5
inline bool isIndirectCountUnit(uint8_t code) {
    return (code & 0x80) != 0;
}

// Converts a count between units; callers apply it only when the units differ.
int32_t convertCount(double value, uint8_t sourceCode, uint8_t targetCode);
// A count in denier, the unit the yarn list, composition and cost read `count` in, without the
// whole-number rounding of convertCount: weights must not drift. 0 for a count of 0 or less.
double countInDenier(double value, uint8_t unitCode);
// Yarn diameter in pixels at the given resolution (pixels per inch).
double yarnDiameter(uint16_t resolution, int16_t count, uint8_t unitCode);
// Count of plied components: the sum in a direct unit, 1 / sum(1 / count) in an indirect one.
double resultantCount(const std::vector<double>& counts, uint8_t unitCode);

// Texts of the material and optical property as the yarn list shows them (UTF-8).
std::string materialText(const Yarn& y);
std::string opticalPropertyText(const Yarn& y);
// "P/F 40/20 SD" style summary (UTF-8).
std::string specText(const Yarn& y);

// The "CONT." percent shown for a stored contraction value, and the value stored for an entry.
double contractionPercent(double contraction);
double contractionFromPercent(double percent);

// Yarn record block (writer version 4). The reader follows the version rules; a short or
// damaged block sets the reader's error and leaves the fields not yet read as they were.
void writeYarn(BinWriter& w, const Yarn& y);
bool readYarn(BinReader& r, Yarn& y);
// Yarn-use block (writer version 1).
void writeYarnUse(BinWriter& w, const YarnUse& u);
bool readYarnUse(BinReader& r, YarnUse& u);

// One 64-byte yarn entry of the old design layout: a new default yarn and one use whose
// yarnIndex is the entry's position.
constexpr size_t kLegacyYarnEntrySize = 64;
bool readLegacyYarnEntry(BinReader& r, int position, Yarn& yarn, YarnUse& use);

// Smallest byte sizes of the blocks, for bounding entry counts against the input.
constexpr size_t kYarnBlockMinSize = 4;
constexpr size_t kYarnUseBlockMinSize = 4;

} // namespace kentra
