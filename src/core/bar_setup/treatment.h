#pragma once
// Finishing treatment of a design: the method and, per course, which guide bars are treated.
#include <array>
#include <cstdint>
#include <vector>

namespace kentra {

class BinReader;
class BinWriter;
class JsonWriter;

class TreatmentSettings {
public:
    static constexpr int kCurrentVersion = 4;
    // Design files before this version carry the method and four ignored bytes without a block version.
    static constexpr int kFirstBlockFileVersion = 100;

    // Stored as its number; other numbers in memory are written and read as None.
    enum class Method : int32_t { None = 0, Shearing = 1, LoopRaising = 2 };
    static constexpr Method None = Method::None;
    static constexpr Method Shearing = Method::Shearing;
    static constexpr Method LoopRaising = Method::LoopRaising;
    // The method of a stored number; None for numbers outside 0..2.
    static Method methodOf(int32_t number);

    Method method = None;
    // One record per course of the repeat; byte k is the flag (0 or 1) of bar index k.
    std::vector<std::array<uint8_t, 6>> records;

    // Method 0, no records.
    void reset();
    // Writes the newest block; a method outside 0..2 is written as 0.
    void write(BinWriter& w) const;
    // Resets, then reads the block of a design file of the given file version (the older
    // record sizes included). A method outside 0..2 reads as 0. False when the input is damaged
    // or short; what was read before stays. The caller brings the list to the course count.
    bool read(BinReader& r, int fileVersion);
    // Cuts the list from the end or extends it with all-zero records.
    void fitToCourses(int courseCount);
    // {"method": n, "records": [[6 integers], ...]}
    void toJson(JsonWriter& j) const;

    // Flag of bar index bar in course (courses wrap over the records); false without records.
    bool treated(int course, int bar) const;
};

} // namespace kentra
