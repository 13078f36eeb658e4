#pragma once
// Settings of the lapping chart saved with a design, with the EL texts of the text editor
// embedded in their block.
#include <array>
#include <cstdint>
#include <string>

namespace kentra {

class BinReader;
class BinWriter;
class JsonWriter;

// The EL state of one bar: the typed EL text (lines joined by CR LF), its expansion into plain
// lapping text and its total course count as decimal text. Bytes in the file's code page.
struct ElSlot {
    std::string text;
    std::string expanded;
    std::string total = "0";

    bool operator==(const ElSlot&) const = default;
};

class ChartSettings {
public:
    static constexpr int kCurrentVersion = 6;
    static constexpr int kSlots = 6;
    // Block versions up to this one hold five EL slots, applied flags and view boxes.
    static constexpr int kLastFiveSlotVersion = 5;

    int version = kCurrentVersion;
    int background = 0; // cell background: 0 black, 1 gray, 2 white
    uint8_t elMode = 0;
    std::array<ElSlot, kSlots> el{}; // bar-index order
    std::array<uint8_t, kSlots> elApplied{};
    std::array<uint8_t, kSlots> overlap{1, 1, 1, 1, 1, 1}; // overlap-view boxes "Layer 1".."Layer 6"
    std::array<uint8_t, kSlots> repeat{};                  // repeat-view boxes
    int zoom = 4;                                          // 1, 2 or 4

    // The state of a freshly created chart and text editor.
    void reset();
    // The text editor's EL reset: EL mode off, every slot empty with total "0", no applied flag.
    void resetEl();
    // Writes the newest block; a background outside 0..2 is written as 0.
    void write(BinWriter& w) const;
    // Reads a block of any version over the current settings, as the chart does: items missing
    // from older versions keep their values, except the EL state, which is reset once the
    // background has been read. A background outside 0..2 reads as 0 and a zoom other than 1, 2
    // or 4 as 4. The version becomes 6. False when the input is damaged or short: reading stops
    // there and the items read before stay.
    bool read(BinReader& r);
    void toJson(JsonWriter& j, const char* codePage = "CP949") const;

    static bool validZoom(int z) { return z == 1 || z == 2 || z == 4; }
};

enum class BarNaming; // core/document/bar_naming.h

// Text editor pages (1..6) and EL slots (0..5). In the layer naming page k is slot k - 1; in the
// GB naming page k is bar barCount - k.
//
// The slot a page's texts are written to.
int elSlotWrittenFromPage(int page, BarNaming naming, int barCount);
// The page whose texts are written into a slot: in the GB naming slots from barCount on take
// pages barCount + 1 .. 6 in order.
int elPageWrittenToSlot(int slot, BarNaming naming, int barCount);
// The slot a page is filled from when a block is read, or -1 when the page gets empty texts
// (pages beyond the bar count in the GB naming).
int elSlotReadIntoPage(int page, BarNaming naming, int barCount);

} // namespace kentra
