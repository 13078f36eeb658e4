#pragma once
// Yarn designs of the Yarn Maker: the component records, the design record, the colour being
// edited in the component dialog, and the yarn design file (*.yan).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/colour/color_data.h"
#include "core/io/read_status.h"

namespace kentra {

class TCorvanBitmap;
struct Yarn;

// Newest yarn design file version, and the first that stores turns per metre (the fancy repeat
// follows one version later).
constexpr uint16_t kYarnDesignVersion = 411;
constexpr uint16_t kYarnDesignTpmVersion = 410;
constexpr char kDefaultYarnDesignName[] = "Noname.yan";
constexpr char kYarnDesignExtension[] = ".yan";
// The Yarn Maker edits four components of up to eight colours each.
constexpr int kMaxYarnComponents = 4;
constexpr int kMaxComponentColors = 8;
// Stored pictures are 100 rows of 3-byte pixels.
constexpr int kYarnDesignRows = 100;
// A generated design stores the left 100 columns of its picture.
constexpr int kYarnDesignStoredColumns = 100;
// Largest design file read: far above any picture the Yarn Maker renders.
constexpr uint64_t kMaxYarnDesignFileBytes = 256ull << 20;

// Colour patterns of a component.
enum YarnComponentType : uint8_t { kYarnNormal = 0, kYarnMelange = 1, kYarnRainbow = 2 };

// Twist is held in turns per inch and per metre: the entered value as is, the other derived and
// negative. These give the derived value, clamped to the int32 range.
int32_t tpmFromTpi(int32_t tpi);
int32_t tpiFromTpm(int32_t tpm);

// Melange: density of the colour in percent; Rainbow: length of the colour in 1/160 inch.
struct TInforEntry {
    int16_t colorIndex = 0;
    int16_t value = 0;
    bool operator==(const TInforEntry&) const = default;
};

// One component yarn.
struct TInfor {
    uint8_t countUnit = 0;
    uint8_t type = kYarnNormal;
    uint8_t twistDirection = 0; // 0 S, 1 Z
    uint8_t hair = 0;
    int32_t count = 5;
    int32_t tpi = 5;
    int32_t tpm = -196;
    int32_t colorCount = 1;
    // Blue, green, red and one further byte, as the pixels of the pictures.
    std::array<std::array<uint8_t, 4>, kMaxComponentColors> colors{};
    // entryCount always equals entries.size().
    int32_t entryCount = 0;
    std::vector<TInforEntry> entries;

    void setTwistPerInch(int32_t t) {
        tpi = t;
        tpm = tpmFromTpi(t);
    }
    void setTwistPerMetre(int32_t m) {
        tpm = m;
        tpi = tpiFromTpm(m);
    }
    void setEntries(std::vector<TInforEntry> e);
    bool operator==(const TInfor&) const = default;
};

// Component copy: every field, with the entries renumbered 0, 1, 2, ... as colour indexes.
void copyComponent(TInfor& to, const TInfor& from);

// One yarn design.
struct TYarnData {
    std::string fileName; // without folder, set when read
    uint8_t countUnit = 0;
    int16_t resolution = 160;
    int16_t length = 0;
    int16_t bandHeight = 0;
    int16_t thickness = 0;
    uint8_t dyed = 0;
    // componentCount always equals components.size().
    uint8_t componentCount = 0;
    int32_t tpi = 0;
    int32_t tpm = 0;
    int32_t totalCount = 0;
    uint8_t twistDirection = 0;
    uint8_t hairEffect = 0;
    uint8_t fancy = 0;
    std::vector<TInfor> components;
    int32_t colorTotal = 0; // sum of the components' colorCount, not stored
    double diameterPixels = 0.0;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    double diameterMm = 0.0;
    double fancyThickness = 0.0;
    double fancyRepeat = 0.0;
    int32_t measureTop = 0;
    int32_t measureBottom = 0;
    int32_t hairDensity = 0;
    int32_t hairLength = 0;
    int32_t version = 0;
    // pictureSize always equals picture.size(). fancySize is what the file states: with fancy = 1
    // it equals fancyPicture.size(), otherwise it is kept as a figure and no layer is stored.
    int32_t pictureSize = 0;
    int32_t fancySize = 0;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> fancyPicture;

    void setTwistPerInch(int32_t t) {
        tpi = t;
        tpm = tpmFromTpi(t);
    }
    void setTwistPerMetre(int32_t m) {
        tpm = m;
        tpi = tpiFromTpm(m);
    }
    void setComponents(std::vector<TInfor> c); // also sums colorTotal
    void setPicture(std::vector<uint8_t> bytes);
    void setFancyPicture(std::vector<uint8_t> bytes);
    bool operator==(const TYarnData&) const = default;
};

// One colour of a component while the component dialog is open.
struct TBaseData {
    int16_t colorIndex = 0;
    int16_t value = 0;
    TColorData color;
    uint8_t flag = 0;
};
// The value a new colour starts with: Melange 100 / colours (truncated), Rainbow 1, else 0.
int16_t defaultBaseDataValue(uint8_t type, int32_t colorCount);

// Values no reader can use: more than four components, a colour count outside 1..8, more than
// eight entries, a negative size or picture dimension, a figure that is not finite, or stated
// sizes that differ from the pictures held.
bool yarnDesignValuesUsable(const TYarnData& d);

// The file bytes of a design, as it stands (see writeYarnDesign for the dyed diameters).
std::vector<uint8_t> encodeYarnDesign(const TYarnData& d);
// Reads file bytes into d; fileName is left to the caller. d changes only when the result is Ok.
// Bytes after the design are ignored.
ReadStatus decodeYarnDesign(const uint8_t* data, size_t size, TYarnData& d);
// read design: also sets fileName to the file's name without folder.
ReadStatus readYarnDesign(TYarnData& d, const std::string& path);
// write design: a dyed design first takes its thickness as diameter (diameterPixels and
// diameterMm). Saved atomically; a design with unusable values is refused with WriteError.
ReadStatus writeYarnDesign(TYarnData& d, const std::string& path);

// Draws the design's thumbnail: 100 rows at (x, y), the first min(pictureWidth, 100) of `width`
// columns from the stored picture and the rest white. Pixels the stored picture does not hold
// are white as well.
void drawYarnDesignThumbnail(const TYarnData& d, TCorvanBitmap& canvas, int x, int y, int width);

// The yarn list's import of a design into the yarn of `row` (a default yarn appended when the row
// is 0 or past the last yarn): the yarn takes the design's figures and `image`, the picture the
// Yarn Maker rendered (100 rows of 3-byte pixels). The count is stored in denier (unit code
// Denier) and `thickness` keeps the design's diameter. Returns the yarn's index, or -1 (nothing
// changed) when the image is not whole rows of 100. An image without a coloured pixel gives white.
int importYarnDesignIntoRow(std::vector<Yarn>& yarns, int row, const TYarnData& d,
                            std::vector<uint8_t> image);

// The name Save As stores: kept when it has at least 5 characters and ends in ".yan" (case
// sensitive), else ".yan" appended.
std::string withYarnDesignExtension(const std::string& name);

} // namespace kentra
