#pragma once
// Inputs of the fabric cost estimate, saved in design files and in cost files (*.cst).
#include "core/io/codepage.h"
#include "core/io/file_io.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kentra {

class BinReader;
class BinWriter;
class JsonWriter;

struct CostData {
    static constexpr int kCurrentVersion = 1;
    static constexpr size_t kBlockSize = 1220;
    static constexpr int kCostNames = 8;
    static constexpr int kCostValues = 7;
    static constexpr size_t kNameField = 128;

    double exchangeRate = 1200; // local currency per US dollar
    double workDays = 23.5;     // per month
    // Names of the monthly cost items, each a zero-terminated text in a zero-padded field, kept
    // byte for byte; the eighth has no control.
    std::array<std::array<char, kNameField>, kCostNames> costNames{};
    std::array<double, kCostValues> costValues{};
    double reservedCost = 0;
    double polyLoss = 2;
    double spanLoss = 3;
    double nylonLoss = 2;
    double polyTreatLoss = 0;
    double spanTreatLoss = 0;
    double nylonTreatLoss = 0;
    double capa = 1;
    double machineCount = 1;
    double cmtPerMachine = 0;
    double rawLoss = 3;
    double rawMargin = 5;
    double treatCost = 0;
    double treatLoss = 3;
    double treatMargin = 5;

    void reset();
    // The 1220-byte block.
    void write(BinWriter& w) const;
    // Resets, reads the version and stops with the defaults when it is below 1; otherwise reads
    // every field. False on a short read (the fields read before keep their new values).
    bool read(BinReader& r);
    void toJson(JsonWriter& j, const char* codePage = "CP949") const;

    // The name up to its terminator, at most 127 bytes.
    CodePageText costName(int index) const;
    // Keeps at most 127 bytes (up to a zero byte) and clears the rest of the field.
    void setCostName(int index, const CodePageText& name);
};

// A cost file holds the cost block alone.
ReadStatus saveCostFile(const std::string& path, const CostData& cost);
// Resets cost and reads the file into it. NotFound or CannotOpen when the file cannot be read (the
// defaults stay), Damaged when it is short (the fields it holds are kept), TooLarge when it is
// far too big to be a cost file.
ReadStatus loadCostFile(const std::string& path, CostData& cost);

} // namespace kentra
