/*
 * Keeps the capture calibration's micrometres per dot in step with magnification, resolution width
 * and tuning, and loads and saves the four values in one INI section. Where all three integers are
 * non-zero, umPerDot is tuning / resWidth / magnification.
 */
#include "core/capture/capture_calibration.h"

#include "core/settings/ini_file.h"

#include <cmath>
#include <limits>

namespace kentra {

// Adds 0.5 and truncates toward zero, so 2.5 gives 3 and -2.5 gives -2; NaN gives 0.
int64_t roundHalfUp(double x) {
    const double v = x + 0.5;
    // Figures of a hostile calibration or a huge drawing saturate instead of overflowing.
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

bool CaptureCalibration::setMagnification(int m) {
    // A zero magnification is refused and changes nothing.
    if (m == 0) return false;
    magnification = m;
    if (resWidth != 0)
        umPerDot = double(tuning) / resWidth / m;
    else
        umPerDot = tuning * 0.003125 / m;
    return true;
}

void CaptureCalibration::setTuning(int t) {
    tuning = t;
    // The tuning is always stored, but umPerDot is recomputed only when all three values are
    // non-zero.
    if (tuning != 0 && resWidth != 0 && magnification != 0)
        umPerDot = double(tuning) / resWidth / magnification;
}

CaptureCalibration CaptureCalibration::read(const IniFile& ini) {
    CaptureCalibration c;
    c.magnification = ini.readInteger(kSection, "MAGNIFICATION", c.magnification);
    c.resWidth = ini.readInteger(kSection, "RES_WIDTH", c.resWidth);
    c.tuning = ini.readInteger(kSection, "TUNING", c.tuning);
    double fallback = c.umPerDot;
    // The fallback comes from the file's three integers when the divisors are non-zero; a stored
    // UM/DOT value overrides it.
    if (c.resWidth != 0 && c.magnification != 0) fallback = double(c.tuning) / c.resWidth / c.magnification;
    c.umPerDot = ini.readFloat(kSection, "UM/DOT", fallback);
    // A non-finite stored value is replaced by the fallback.
    if (!std::isfinite(c.umPerDot)) c.umPerDot = fallback;
    return c;
}

void CaptureCalibration::write(IniFile& ini) const {
    ini.writeInteger(kSection, "MAGNIFICATION", magnification);
    ini.writeInteger(kSection, "RES_WIDTH", resWidth);
    ini.writeInteger(kSection, "TUNING", tuning);
    ini.writeFloat(kSection, "UM/DOT", umPerDot);
}

} // namespace kentra
