/*
 * Computes the CIEDE2000 difference of two L*a*b* values with all weighting factors set to 1. a*
 * is first scaled up by G, which matters most for low-chroma colours. Hue angles, their difference
 * and their mean are all taken on the circle. The lightness, chroma and hue differences are then
 * divided by their weighting functions, and the rotation term RT couples chroma and hue.
 */
#include "core/colour/colour_difference.h"

#include <cmath>

namespace kentra {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double deg(double radians) {
    return radians * 180.0 / kPi;
}
constexpr double rad(double degrees) {
    return degrees * kPi / 180.0;
}
} // namespace

double ciede2000(const LabValue& one, const LabValue& two) {
    const double C1 = std::hypot(one.a, one.b), C2 = std::hypot(two.a, two.b);
    const double Cbar = (C1 + C2) / 2;
    const double Cbar7 = std::pow(Cbar, 7);
    const double G = 0.5 * (1 - std::sqrt(Cbar7 / (Cbar7 + 6103515625.0))); // 25^7
    const double a1 = (1 + G) * one.a, a2 = (1 + G) * two.a;
    const double C1p = std::hypot(a1, one.b), C2p = std::hypot(a2, two.b);
    // Hue angles in degrees, 0 for a colour without chroma.
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        const double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);

    const double dL = two.L - one.L;
    const double dC = C2p - C1p;
    double dh = 0;
    // If either chroma is zero, the hue difference stays 0. Otherwise it is wrapped to -180..180;
    // for example, h1 = 350 and h2 = 10 give 20 rather than -340.
    if (C1p * C2p != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    // dH is a chord length, so a 180-degree hue gap with both chromas 10 gives 2 * 10 * sin(90) =
    // 20.
    const double dH = 2 * std::sqrt(C1p * C2p) * std::sin(rad(dh / 2));

    const double Lbar = (one.L + two.L) / 2;
    const double Cbarp = (C1p + C2p) / 2;
    // Takes the mean hue on the circle. For h1 = 350 and h2 = 10, the gap exceeds 180 and the sum
    // 360 is not below 360, so hbar = (360 - 360) / 2 = 0. When a chroma is zero, the plain sum is
    // kept.
    double hbar = h1 + h2;
    if (C1p * C2p != 0) {
        if (std::fabs(h1 - h2) <= 180)
            hbar /= 2;
        else if (h1 + h2 < 360)
            hbar = (h1 + h2 + 360) / 2;
        else
            hbar = (h1 + h2 - 360) / 2;
    }
    const double T = 1 - 0.17 * std::cos(rad(hbar - 30)) + 0.24 * std::cos(rad(2 * hbar)) +
                     0.32 * std::cos(rad(3 * hbar + 6)) - 0.20 * std::cos(rad(4 * hbar - 63));
    const double dTheta = 30 * std::exp(-((hbar - 275) / 25) * ((hbar - 275) / 25));
    const double Cbarp7 = std::pow(Cbarp, 7);
    const double RC = 2 * std::sqrt(Cbarp7 / (Cbarp7 + 6103515625.0));
    const double L50 = (Lbar - 50) * (Lbar - 50);
    const double SL = 1 + 0.015 * L50 / std::sqrt(20 + L50);
    const double SC = 1 + 0.045 * Cbarp;
    const double SH = 1 + 0.015 * Cbarp * T;
    const double RT = -std::sin(rad(2 * dTheta)) * RC;
    const double l = dL / SL, c = dC / SC, hh = dH / SH;
    // dL, dC and dH are signed as two minus one, but only their squares and the product c * hh
    // enter. Swapping the arguments therefore gives the same result.
    return std::sqrt(l * l + c * c + hh * hh + RT * c * hh);
}

} // namespace kentra
