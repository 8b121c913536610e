// Elementary functions computed with plain arithmetic only, so that the
// generated pictures and sounds come out bit for bit the same whatever C
// library the generator is linked against.
#pragma once

namespace artgen::dm {

constexpr double kPi = 3.14159265358979323846;

double sin(double x);
double cos(double x);
double exp(double x);
double atan2(double y, double x);

inline double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline double smoothstep(double e0, double e1, double x) {
    double t = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace artgen::dm
