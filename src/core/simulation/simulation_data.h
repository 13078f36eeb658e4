#pragma once
// Settings of the fabric simulation and their design-file block.
#include <cstdint>
#include <string>

namespace kentra {

class BinReader;
class BinWriter;
class JsonWriter;

// The spandex effect drawn over the fabric.
enum class SpandexEffect { None = 0, Solid = 1, Wave = 2 };
// A stored effect value; values other than 1 and 2 draw none.
constexpr SpandexEffect spandexEffectOf(int stored) {
    return stored == 1 ? SpandexEffect::Solid : stored == 2 ? SpandexEffect::Wave : SpandexEffect::None;
}

struct SimulationData {
    static constexpr int kCurrentVersion = 6;
    // Simulated pixels per centimetre and per inch of fabric at zoom 1.
    static constexpr double kPixelsPerCm = 41.0;
    static constexpr double kPixelsPerInch = 104.14;

    int version = kCurrentVersion;
    double fabricCpc = 20.0;   // courses per cm of the simulated fabric
    double fabricWpi = 28.0;   // wales per inch, derived
    double fabricWidth = 54.0; // inches
    double walePixels = 0.0;   // derived
    double coursePixels = 0.0; // derived
    int tilesDown = 1;         // derived
    int tilesAcross = 1;       // derived
    uint8_t backView = 0;
    uint8_t colorOnColor = 0;
    int fuzz = 0; // 0..99
    int background = 0x808080;
    int zoomWhole = 4;
    int zoomTenths = 0;
    int effect = 0; // a SpandexEffect as the file holds it (other values draw none)
    int intensity = 4;
    uint8_t invertShade = 0;
    uint8_t optimize = 1;
    uint8_t randomness = 0;

    // The values every field takes before a block is read and on a new design; the version,
    // randomness and the two pixel pitches keep theirs.
    void setReadingDefaults();
    void write(BinWriter& w) const;
    // Reading defaults, then the items of the block's version; the version becomes 6. False when
    // the input is damaged or short (items read before the damage keep their values).
    bool read(BinReader& r);
    void toJson(JsonWriter& j) const;

    double zoom() const { return zoomWhole + zoomTenths / 10.0; }
};

// The texts of the simulation window's setting edits and the controls beside them.
struct SimulationSettingTexts {
    std::string zoom;
    std::string width;
    std::string cpc;
    std::string fuzz;
    bool backView = false;
    int background = 0x808080;
};

// What the window's figures are derived from.
struct SimulationGeometry {
    int gauge = 28;         // needles per inch of the machine
    double mainWidth = 0.0; // greige width of the machine settings
    int repeatWales = 1;    // repeat width in needles
    int courseCount = 1;
    int boxWidth = 0; // picture box in pixels
    int boxHeight = 0;
};

// A setting number: digits with at most one '.', no sign, no exponent, read in single precision.
bool parseSettingNumber(const std::string& text, float& value);

// Checks and applies the edit texts: empty texts take "4.0" (zoom) or "0" (width, CPC); width and
// CPC are brought into range and zoom into 1..100, the corrected edits written back into texts.
// False, with nothing changed, when any of zoom, width, CPC or fuzz cannot be read (the fuzz edit
// clamps its own value when Enter is pressed in it). Then fabricWpi, the pixel pitches and the
// tile counts are derived; a repeat or course count below 1 counts as 1.
bool applySimulationSettings(SimulationData& data, SimulationSettingTexts& texts,
                             const SimulationGeometry& geometry);

} // namespace kentra
