#pragma once
// The Yarn Maker's renderer: geometry of a yarn at the maker's scale, the component strips with
// their colour patterns and twist shading, the combination of plied strips into one body, hair,
// the rebuild of a stored fancy layer and the recolouring of a fancy layer kept across Make.
// Every picture is 24-bit blue-green-red, 100 rows high; masks are 1-bit, a set bit meaning
// "no fancy pixel".
#include <array>
#include <cstdint>
#include <vector>

#include "core/imaging/corvan_bitmap.h"
#include "core/simulation/random.h"
#include "core/yarn/yarn_design.h"

namespace kentra {

constexpr int kYarnMakerResolution = 160;
constexpr int kYarnPictureRows = 100;
constexpr int kMinYarnBody = 10;
// Pixels per metre at 160 pixels per inch.
constexpr double kYarnPixelsPerMetre = 6299.212598425197;
// The widest picture the maker renders (several layers of it are held at once); wider yarns are
// refused as out of memory before anything is allocated.
constexpr int kMaxYarnPictureWidth = 100000;
// Colours of a design handed to the tools: every colour of every component.
constexpr int kMaxDesignColours = kMaxYarnComponents * kMaxComponentColors;

enum class YarnLengthUnit : uint8_t { Inch = 1, Cm = 2 };

struct YarnGeometry {
    double diameterPixels = 0.0; // D
    double diameterMm = 0.0;
    int thickness = 0;       // T, rows of the yarn body
    double pitchScale = 1.0; // s before the zoom was rounded (the pitches use it)
    double scale = 1.0;      // s
    int pitch = 0;           // P, 0 without twist
    std::vector<int> componentDiameters;
    std::vector<int> componentPitches; // 0 for an untwisted component
    int64_t repeat = 0;                // 0 when it does not fit 63 bits
    int zoomIn = 16, zoomOut = 1;
    int lengthPixels = 0; // at 160 pixels per inch
    int width = 0;        // W
};

// Colours of a component as drawn: pure white and pure black are reserved for "empty" and
// "transparent", so they become (254, 254, 254) and (1, 1, 1). Values are 0x00BBGGRR.
uint32_t componentColour(const TInfor& c, int i);
// Every colour of every component, in order, as the pictures hold them.
std::vector<uint32_t> designColours(const std::vector<TInfor>& components);

// Component count in the total unit, at least 1 (a count that converts to 0 would give an
// infinite diameter in an indirect unit).
int32_t componentCountIn(const TInfor& c, uint8_t totalUnit);

// Geometry of a design: its total count and unit, the components, the twist and the length in
// pixels at 160 per inch. False when the picture would be wider than kMaxYarnPictureWidth.
bool setupYarnGeometry(int32_t totalCount, uint8_t totalUnit, const std::vector<TInfor>& components,
                       int32_t tpi, int lengthPixels, YarnGeometry& g);

// Least common multiple of the pitches (a 0 operand leaves the other); 0 when it overflows.
int64_t twistRepeat(const std::vector<int>& pitches);

// The twist pitch used by the shading: 0 when neither turns per inch nor per metre are known.
int shadingPitch(double s, int32_t yarnTpi, int32_t yarnTpm, int componentCount, const TInfor& c);

// The colour pattern of a component into rows [top, top + h) of strip (W columns). A design of
// one colour in all draws no random numbers.
void fillColourPattern(TCorvanBitmap& strip, int top, int h, const TInfor& c, double s, SimRandom& random,
                       int designColourTotal);
// The Melange table: colour indexes by density, the last colour filling what is left.
void melangeTable(const TInfor& c, uint8_t table[100]);
// The twist shading of rows [top, top + h) of strip; pitch 0 draws no twist lines.
void shadeTwist(TCorvanBitmap& strip, int top, int h, const TInfor& c, int pitch, uint8_t direction);

// Row heights of stacked strips sharing the body thickness in proportion to their diameters:
// each at least 1 row, summing to T (as long as T holds one row per strip).
std::vector<int> stackedHeights(int T, const std::vector<int>& diameters);

// Lightness of a colour lowered by 0.1, never below 0.
uint32_t darkerShade(uint32_t colour);

// The parts of one Make, separately timed by the benchmark.
struct YarnMakeStages {
    int64_t stripsNs = 0, shadingNs = 0, combinationNs = 0, hairNs = 0;
};

// Pictures and buffers kept from one Make to the next, so that a Make allocates nothing once the
// sizes are known.
struct YarnRenderScratch {
    std::vector<TCorvanBitmap> strips;
    TCorvanBitmap body;
    std::vector<int8_t> rowStrip;
    std::vector<uint32_t> rowColour;
};

struct YarnRenderInput {
    std::vector<TInfor> components;
    YarnGeometry geometry;
    int32_t tpi = 0, tpm = 0;
    uint8_t twistDirection = 0;
    bool hair = false;
    int hairDensity = 20, hairLength = 50;
};

// Make steps 3 to 6 (without the fancy layer): the base picture, W x 100, white around the body.
// False when a picture cannot be made.
bool renderYarn(const YarnRenderInput& in, SimRandom& random, TCorvanBitmap& base, YarnRenderScratch& scratch,
                YarnMakeStages* stages = nullptr);

// Hair over the picture (rows of the body from (100 - T) div 2).
void addHair(TCorvanBitmap& picture, int T, int density, int lengthPercent, uint8_t twistDirection,
             SimRandom& random);

// A stored fancy layer (rows of width*3 bytes, 100 rows, black meaning transparent) rebuilt over
// the new picture: coloured pixels snapped to the design's colours, their mask bits cleared.
// Only the columns both pictures hold are read.
void rebuildFancy(const std::vector<uint8_t>& stored, int storedWidth, const std::vector<uint32_t>& colours,
                  TCorvanBitmap& fancy, TCorvanBitmap& mask);

// A fancy layer kept across Make ("LF") with the colours of its moment.
struct KeptFancy {
    TCorvanBitmap fancy, mask;
    std::vector<uint32_t> colours;
    bool held = false;
};
void setAsideFancy(const TCorvanBitmap& fancy, const TCorvanBitmap& mask,
                   const std::vector<uint32_t>& colours, KeptFancy& kept);
// Puts the kept layer back over the new pictures, recoloured to the current colours, and records
// the current colours.
void putBackFancy(KeptFancy& kept, const std::vector<uint32_t>& colours, TCorvanBitmap& fancy,
                  TCorvanBitmap& mask);

// out := base with the fancy pixels over it wherever the mask is clear.
bool composeFancy(const TCorvanBitmap& base, const TCorvanBitmap& fancy, const TCorvanBitmap& mask,
                  TCorvanBitmap& out);

// The picture handed to the yarn list: base and fancy composed, moved up by 10 rows, as bytes.
std::vector<uint8_t> yarnImportImage(const TCorvanBitmap& composed);

// The overview: the composed picture at 160 pixels per inch (scaled by 1 / s), 10 rows above
// the middle of a white picture at least 800 wide.
bool makeOverview(const TCorvanBitmap& composed, double s, double D, TCorvanBitmap& overview);

} // namespace kentra
