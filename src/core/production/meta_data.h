#pragma once
// Production data of a design as the property sheet keeps it, with its design-file block.
#include <cstdint>
#include <string>
#include <vector>

#include "core/io/codepage.h"

namespace kentra {

class BinReader;
class BinWriter;
class JsonWriter;

struct MetaData {
    static constexpr int kCurrentVersion = 6;
    static constexpr int kLogoMaxHeight = 200;

    int version = kCurrentVersion;
    CodePageText machineName;
    CodePageText weavingDate;
    CodePageText department;
    std::vector<CodePageText> remarks; // the sheet keeps its whole memo as one entry
    int rpm = 0;
    double greigeCpc = 20.28;
    double hours = 24;
    int efficiency = 85;
    int widthCount = 2;
    int dailyYards = 0;
    double testWidth = 10;
    double testHeight = 10;
    double testWeight = 0;
    int cutYards = 100;
    // A complete Windows BMP file (file header first), or empty for no logo.
    std::vector<uint8_t> logo;

    // Every field except the version to its default; no remarks, no logo.
    void reset();
    // Writes the newest block version. A logo that is not a well-formed BMP is left out, since its
    // size field decides where the following blocks start.
    void write(BinWriter& w) const;
    // Resets, then reads a block of any version; false when the input is damaged or short (the
    // fields read before the damage keep their values).
    bool read(BinReader& r);
    void toJson(JsonWriter& j) const;

    bool hasLogo() const { return !logo.empty(); }
    // Pixel size from the logo's header; 0 when there is no well-formed logo.
    int logoWidth() const;
    int logoHeight() const;
    // dailyYards from rpm, greigeCpc, hours, efficiency and widthCount.
    void updateDailyYards() { dailyYards = computeDailyYards(rpm, greigeCpc, hours, efficiency, widthCount); }

    // Yards per day, rounded half up; 0 when the figures give no finite, representable result
    // (for instance a course density of 0).
    static int computeDailyYards(int rpm, double courseDensity, double hours, int efficiency, int widthCount);
};

// Header facts of a Windows BMP file held in memory.
struct BmpHeaderInfo {
    uint32_t fileSize = 0; // the file header's size field
    int width = 0;
    int height = 0; // absolute: bottom-up and top-down pictures alike
};

// Parses the file header and the start of the info header of a BMP at data. False when the magic
// is wrong, the headers do not fit in size bytes, or the size field is smaller than the headers.
// The size field may be smaller than size (the caller decides what trailing bytes mean).
bool parseBmpHeader(const uint8_t* data, size_t size, BmpHeaderInfo& info);

// Pixel size a picked picture is stored at as the logo: unchanged up to 200 pixels high, else
// scaled to 200 pixels high keeping the aspect ratio (width truncated).
void logoStoredSize(int width, int height, int& storedWidth, int& storedHeight);

} // namespace kentra
