#pragma once
// The print window's choices as Environment.ini keeps them, and which controls they enable.
#include <array>
#include <string>

namespace kentra {

class IniFile;

struct PrintSettings {
    int style = 0;  // 0 simple, 1 simple landscape, 2 standard
    int data = 0;   // 0..6
    int chain = 0;  // 0 "2 Step", 1 "3 Step"
    int option = 1; // 1 design window, 2 all bars separately, 3..8 bar number 1..6
};

// [Printer] "Style", "Data", "Chain", "Option"; values out of range take their defaults.
PrintSettings readPrintSettings(const IniFile& environmentIni);
bool writePrintSettings(IniFile& environmentIni, const PrintSettings& s);

struct PrintControls {
    bool data = false;          // the Data group
    bool courseData = false;    // its Course Data item and the course data choices
    bool option = false;        // the Design Image Option group with its first two buttons
    std::array<bool, 6> bars{}; // the bar-number buttons 1..6
};
// Data only for the standard style; Course Data only in EL mode (it prints the EL texts); the
// image options only for standard design images, with the bar buttons of the design's bars.
PrintControls printControls(int style, int data, int barCount, bool elMode);

// The report page a choice prints with, for the per-report printer memory: 0 simple, 1 simple
// landscape, 2 + data for the standard sheets.
int reportIndexOf(int style, int data);
constexpr int kReportCount = 9;

} // namespace kentra
