#pragma once
// The Yarn Maker's design state without a window: the component records and the whole-yarn
// settings as the controls hold them, the total-count rules, Make, reading and saving a design,
// the dyed-yarn mode, the repeat stretch and its tiling, and the measurements. The window and
// kentra-cli both drive this class.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/simulation/random.h"
#include "core/yarn/fancy_editor.h"
#include "core/yarn/yarn_design.h"
#include "core/yarn/yarn_render.h"

namespace kentra {

// The width of the dyed-yarn canvas.
constexpr int kDyedYarnWidth = 800;
// Designs written from this version on take the tiled fancy layer into the base layer when
// "Fancy" is off.
constexpr int kYarnRepeatMergeVersion = 400;

// Length in pixels at 160 per inch of a length in the length unit.
int yarnLengthPixels(double value, YarnLengthUnit unit);
// The length field's value for a length in pixels, as read designs show it (2 decimals).
double yarnLengthValue(int pixels, YarnLengthUnit unit);
// A measured distance in picture pixels shown in the length unit ("%.2f").
std::string yarnMeasureText(double distance, double s, YarnLengthUnit unit);
// The repeat stretch chosen by two clicks on the strip under the overview (positions and the
// overview's scroll positions): [start, end) in picture columns; empty when they are equal.
std::pair<int, int> repeatStretch(int x1, int p1, int x2, int p2, double s);
// Component row text of the Yarn Maker: "1)   Normal ,  5/1", "1)   None", ...
std::string componentRowText(int row, const TInfor* c, const char* const typeNames[3]);

class YarnMaker {
public:
    explicit YarnMaker(uint64_t seed = 0);

    // --- the controls ---
    std::array<TInfor, kMaxYarnComponents> components{};
    int componentCount = 1;
    uint8_t totalUnit = 0;
    YarnLengthUnit lengthUnit = YarnLengthUnit::Cm;
    bool sameCount = true;
    bool twistPerInch = true;
    int32_t totalCount = 5;
    int32_t tpi = 5, tpm = -196;
    uint8_t twistDirection = 0;
    bool hairEffect = false;
    int hairLength = 50, hairDensity = 20;
    bool fancy = false, keepFancy = false, superTiling = false;
    bool dyed = false;

    double lengthValue() const { return lengthValue_; }
    // A typed length (clamped to 0.1..10000); a read design's own length is no longer kept.
    void setLength(double value);
    void setLengthUnit(YarnLengthUnit unit);
    int lengthPixels() const;

    // Yarn number: components 1..n in use; the total follows.
    void setComponentCount(int n);
    // A typed or spun total count: clamped to 1..3000 and handed to the components.
    void setTotalCount(int32_t value);
    // The total from the components in the total unit.
    void recomputeTotal();
    // After the component dialog's OK on component k.
    void componentEdited(int k);
    // The "Unit" dialog (all components and the total) and the "C" dialog (the total only).
    void setAllUnits(uint8_t code);
    void setTotalUnit(uint8_t code);
    // The twist field: in TPI mode values above 99 become 99; the other unit is derived.
    void setTwist(int32_t value);
    int32_t twistFieldValue() const { return twistPerInch ? std::abs(tpi) : std::abs(tpm); }
    void setHair(int length, int density);
    std::vector<TInfor> usedComponents() const;
    // Every colour of the used components (the repeat window's palette).
    std::vector<uint32_t> colours() const;

    // --- results ---
    TYarnData design;
    YarnGeometry geometry;
    TCorvanBitmap base, fancyLayer, mask;
    FancyEditor editor{fancyLayer, mask, 1};
    SimRandom random;
    YarnRenderScratch scratch;
    KeptFancy kept;
    bool made = false;
    // Version of the design file read last (0 for a design made here).
    int readVersion = 0;
    // The repeat stretch chosen last ([start, end) picture columns).
    std::optional<std::pair<int, int>> stretch;

    bool setupGeometry();
    // Make by the button. Ok, or TooLarge when the picture would be too large.
    ReadStatus Make(YarnMakeStages* stages = nullptr);
    // Reads a design and makes it as the window does. Codes of the design file.
    ReadStatus Read(const std::string& path);
    ReadStatus Load(TYarnData d);
    // Save and Save As: the combined picture and the stored pictures.
    ReadStatus Save(const std::string& path);
    // The design with its stored pictures, as Save writes it.
    bool prepareDesign(TYarnData& out);

    // Switches the dyed-yarn mode on or off; either way the design counts as not made.
    void setDyed(bool on);
    // "Fancy" unticked: the layer goes into the undo store and is cleared.
    void clearFancy();
    // "LF" ticked while "Fancy" is on sets the layer aside at once.
    void setKeepFancy(bool on);

    // The base layer with the fancy layer over it.
    bool composed(TCorvanBitmap& out) const;
    // The picture the yarn list imports (W x 100 bytes, moved up 10 rows).
    std::vector<uint8_t> importImage() const;

    // --- repeat ---
    // Picks the stretch from the overview strip and tiles the fancy layer with it.
    bool chooseStretch(int x1, int p1, int x2, int p2);
    // A unit (fancy and mask, w x 100) tiled along the picture from column 0.
    void applyRepeatUnit(const TCorvanBitmap& unitFancy, const TCorvanBitmap& unitMask);
    // Copies of the columns [start, end) of fancy, mask and base.
    bool repeatUnit(int start, int end, TCorvanBitmap& f, TCorvanBitmap& m, TCorvanBitmap& b) const;

    // --- picking and measuring ---
    // Middle button on the picture: the pen colour (and the dyed sample table).
    void pickColour(int x, int y);
    void measureThickness(int y1, int y2);
    void measureRepeat(int x1, int x2);
    int bodyTop() const { return (kYarnPictureRows - geometry.thickness) / 2; }

private:
    bool makePictures(const std::vector<uint8_t>* storedFancy, int storedWidth, YarnMakeStages* stages);
    double lengthValue_ = 1.0;
    std::optional<int> keptLengthPixels_;
};

} // namespace kentra
