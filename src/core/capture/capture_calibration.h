#pragma once
// Calibration of the capture window: micrometres per picture pixel from the lens magnification,
// the calibration picture width and the tuning constant, and the rounding every measured figure
// goes through.
#include <cstdint>
#include <string>

namespace kentra {

class IniFile;

// x + 0.5, truncated toward zero: the rounding of every length, area and foot point shown.
int64_t roundHalfUp(double x);

struct CaptureCalibration {
    static constexpr const char* kSection = "Capture";
    int magnification = 100; // MAGNIFICATION
    int resWidth = 320;      // RES_WIDTH
    int tuning = 300000;     // TUNING
    double umPerDot = 9.375; // UM/DOT, u

    // A chosen or typed magnification; 0 changes nothing (false).
    bool setMagnification(int m);
    // The tuning constant from the number window; u follows only when all three are non-zero.
    void setTuning(int t);

    // Lengths in micrometres of a pixel length, areas in square micrometres of a pixel area.
    int64_t length(double pixels) const { return roundHalfUp(pixels * umPerDot); }
    int64_t area(double pixels2) const { return roundHalfUp(pixels2 * umPerDot * umPerDot); }

    // Main.ini [Capture]: u is read as stored, not recomputed.
    static CaptureCalibration read(const IniFile& ini);
    void write(IniFile& ini) const;
};

} // namespace kentra
