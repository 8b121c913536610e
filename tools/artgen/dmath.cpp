/*
 * Computes sin, cos, exp and atan2 by reducing the argument into a small range and summing a fixed
 * number of series terms, so the results depend only on double arithmetic. cos is sin shifted by
 * pi/2, and atan2 builds on a private atan that folds its input into the series' range.
 */
#include "dmath.h"

#include <cmath>

namespace artgen::dm {

namespace {

// sin(x) for |x| <= pi/2 by its Taylor series; the remainder is below 1e-12.
double sin_core(double x) {
    double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 8; ++n) {
        // Each term is the previous one times -x^2/((2n)(2n+1)), so the loop adds x^3/3! through
        // x^17/17! with alternating signs.
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

// atan(x) for |x| <= tan(pi/12) by its series.
double atan_core(double x) {
    double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 12; ++n) {
        // term holds (-1)^n x^(2n+1) and is divided only when added, so the last term is x^25/25.
        term *= -x2;
        sum += term / (2.0 * n + 1.0);
    }
    return sum;
}

double atan(double x) {
    bool neg = x < 0;
    if (neg) x = -x;
    bool inverted = x > 1.0;
    // For x > 1 the series runs on 1/x, and the result is mapped back through atan(x) = pi/2 -
    // atan(1/x).
    if (inverted) x = 1.0 / x;
    const double kTan15 = 0.26794919243112270;   // tan(pi/12)
    const double kInvSqrt3 = 0.57735026918962576;
    double r;
    // Above tan(pi/12) it uses atan(x) = pi/6 + atan((x - 1/sqrt3)/(1 + x/sqrt3)); for x = 1 the
    // new argument is about 0.268, back at the series' range limit.
    if (x > kTan15) {
        r = kPi / 6.0 + atan_core((x - kInvSqrt3) / (1.0 + x * kInvSqrt3));
    } else {
        r = atan_core(x);
    }
    if (inverted) r = kPi / 2.0 - r;
    return neg ? -r : r;
}

}  // namespace

double sin(double x) {
    const double two_pi = 2.0 * kPi;
    // k is the nearest whole number of turns: x = 7 gives k = floor(1.114 + 0.5) = 1 and r =
    // 0.717.
    double k = std::floor(x / two_pi + 0.5);
    double r = x - k * two_pi;            // now in [-pi, pi]
    // sin(pi - r) = sin(r) folds r into [-pi/2, pi/2], where sin_core is accurate.
    if (r > kPi / 2.0) r = kPi - r;
    else if (r < -kPi / 2.0) r = -kPi - r;
    return sin_core(r);
}

double cos(double x) { return sin(x + kPi / 2.0); }

double exp(double x) {
    if (x < -700.0) return 0.0;
    if (x > 700.0) x = 700.0;
    const double ln2 = 0.69314718055994531;
    // x = k*ln2 + r gives e^x = 2^k * e^r; ldexp applies 2^k exactly. For x = 1, k = 1 and r is
    // about 0.307. Inputs below -700 return 0 and inputs above 700 are clamped to 700.
    double k = std::floor(x / ln2 + 0.5);
    double r = x - k * ln2;               // |r| <= ln2 / 2
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double atan2(double y, double x) {
    if (x > 0) return atan(y / x);
    // x < 0 shifts by pi towards the sign of y, keeping the result in (-pi, pi]; y = 0 with x < 0
    // gives pi.
    if (x < 0) return y >= 0 ? atan(y / x) + kPi : atan(y / x) - kPi;
    if (y > 0) return kPi / 2.0;
    if (y < 0) return -kPi / 2.0;
    // Both coordinates zero give 0.
    return 0.0;
}

}  // namespace artgen::dm
