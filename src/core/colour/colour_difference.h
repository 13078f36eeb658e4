#pragma once
// CIE L*a*b* of the program's colours and the CIEDE2000 colour difference between two of them.
#include <cmath>
#include <cstdint>

#include "core/colour/colour_convert.h"

namespace kentra {

struct LabValue {
    double L = 0;
    double a = 0;
    double b = 0;
};

// sRGB to L*a*b* as the program has always figured it: the sRGB curve, the sRGB matrix, adapted to
// a D50 white (96.43, 100, 82.51). Real is float where earlier results must stay as they were
// (the upload summary's rounded values), double elsewhere.
template <class Real> void labOfColour(TColor colour, Real& L, Real& a, Real& b) {
    auto linear = [](uint32_t channel) {
        Real v = Real(channel & 0xFF) / Real(255);
        v = v > Real(0.03928) ? std::pow((v + Real(0.055)) / Real(1.055), Real(2.4)) : v / Real(12.92);
        return v * Real(100);
    };
    const Real r = linear(colour), g = linear(colour >> 8), bl = linear(colour >> 16);
    const Real X = Real(0.4124) * r + Real(0.3576) * g + Real(0.1805) * bl;
    const Real Y = Real(0.2126) * r + Real(0.7152) * g + Real(0.0722) * bl;
    const Real Z = Real(0.0193) * r + Real(0.1192) * g + Real(0.9505) * bl;
    const Real Xa = Real(1.0479) * X + Real(0.0229) * Y - Real(0.0502) * Z;
    const Real Ya = Real(0.0296) * X + Real(0.9904) * Y - Real(0.0171) * Z;
    const Real Za = Real(-0.0092) * X + Real(0.0151) * Y + Real(0.7519) * Z;
    auto f = [](Real t) { return t > Real(0.008856) ? std::cbrt(t) : Real(7.787) * t + Real(0.13793103); };
    const Real x = f(Xa / Real(96.43)), y = f(Ya / Real(100)), z = f(Za / Real(82.51));
    L = Real(116) * y - Real(16);
    a = Real(500) * (x - y);
    b = Real(200) * (y - z);
}

inline LabValue labOfColour(TColor colour) {
    LabValue v;
    labOfColour<double>(colour, v.L, v.a, v.b);
    return v;
}

// CIEDE2000 with the parametric factors kL = kC = kH = 1.
double ciede2000(const LabValue& one, const LabValue& two);

} // namespace kentra
