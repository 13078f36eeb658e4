#pragma once
// Per-bar settings of the guide bar window that travel with the design.
#include <array>
#include <cstdint>
#include <string>

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/codepage.h"

namespace kentra {

struct GuideBarData {
    double defaultDenier = 40.0;
    int32_t defaultFilaments = 20;
    std::array<int32_t, 6> formula{2, 2, 2, 2, 2, 2};
    std::array<uint8_t, 6> noTension{};
    std::array<uint8_t, 6> brightnessByRunIn{};
    std::array<CodePageText, 6> inOutDescription;

    void reset() { *this = GuideBarData{}; }
    // GuideBarData block (writer version 7); reading resets first.
    void write(BinWriter& w) const;
    bool read(BinReader& r);
};

} // namespace kentra
