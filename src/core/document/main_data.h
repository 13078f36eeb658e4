#pragma once
// Machine settings and texts of the open design.
#include <cstdint>
#include <string>

#include "core/document/machine_defaults.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/codepage.h"

namespace kentra {

// The design file keeps these texts to at most 255 bytes.
constexpr size_t kMainDataTextMax = 255;

struct MainData {
    int32_t version = 2;
    // The name of the file the design was saved as. This program writes the file system's name
    // (UTF-8), older files hold it in the code page: outputs show it with designTextUtf8.
    std::string fileName;
    CodePageText spareText;
    CodePageText fabricCode;
    CodePageText note;
    int32_t barCount = 2;
    int32_t courseCount = 16;
    int32_t gauge = 28;
    double cpc = 20.0;
    double width = 105.0;
    int32_t velMaxWidth = 150;

    // Machine settings from the settings file, texts emptied; the version is left alone.
    void init(const MachineDefaults& d);

    // MainData block (writer version 2). Reading re-initialises first; texts keep at most
    // 255 bytes; the version is 2 afterwards.
    void write(BinWriter& w) const;
    bool read(BinReader& r, const MachineDefaults& d);
};

} // namespace kentra
