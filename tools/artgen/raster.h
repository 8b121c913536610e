// A small vector rasteriser: shapes are signed distance functions (negative
// inside, in pixels), painted with colours or gradients onto a floating-point
// RGBA canvas. Edges are anti-aliased over one pixel, or feathered wider on
// request (soft light, shadows).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace artgen {

struct Vec {
    double x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double length(Vec v);
Vec rotate(Vec v, double angle);   // counter-clockwise on screen is negative

// Straight (not premultiplied) colour, components 0..1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};
Rgba hex(std::uint32_t rgb, double alpha = 1.0);
Rgba mix(const Rgba& a, const Rgba& b, double t);
Rgba with_alpha(const Rgba& c, double alpha);

struct Box {
    double x0, y0, x1, y1;
};

struct Shape {
    std::function<double(Vec)> dist;
    Box box;
};

// --- primitives ------------------------------------------------------------
Shape everywhere();
Shape circle(Vec c, double r);
Shape ellipse(Vec c, double rx, double ry, double angle = 0.0);
Shape rect(double x0, double y0, double x1, double y1);
Shape rounded_rect(double x0, double y0, double x1, double y1, double radius);
Shape polygon(std::vector<Vec> points);
Shape capsule(Vec a, Vec b, double radius);       // a thick line with round ends
Shape ring(Vec c, double radius, double width);
Shape star(Vec c, double outer, double inner, int points, double angle = 0.0);
Shape regular(Vec c, double radius, int sides, double angle = 0.0);
Shape half_plane(Vec point, Vec normal);          // inside: dot(p - point, normal) < 0
Shape polyline(const std::vector<Vec>& points, double radius);

// --- combinations and changes -------------------------------------------
Shape unite(const Shape& a, const Shape& b);
Shape unite(const std::vector<Shape>& parts);
Shape intersect(const Shape& a, const Shape& b);
Shape subtract(const Shape& a, const Shape& b);
Shape outline(const Shape& s, double width);      // a band of `width` along the edge
Shape grow(const Shape& s, double by);            // negative shrinks
Shape rotated(const Shape& s, Vec centre, double angle);
Shape moved(const Shape& s, Vec by);

// --- paints ----------------------------------------------------------------
using Paint = std::function<Rgba(Vec)>;
struct Stop {
    double at;
    Rgba colour;
};
Paint solid(const Rgba& c);
Paint linear(Vec from, Vec to, std::vector<Stop> stops);
Paint radial(Vec centre, double rx, double ry, std::vector<Stop> stops);
// A soft round light: the colour's alpha falls off as a Gaussian of the
// distance (sigma in pixels, separately for x and y).
Paint gaussian(Vec centre, double sigma_x, double sigma_y, const Rgba& c);

enum class Blend { kOver, kScreen };

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }
    double min_side() const { return w_ < h_ ? w_ : h_; }

    // Paints `paint` where `shape` is; `soft` is the width of the edge ramp
    // in pixels (1 = plain anti-aliasing, 0 = a hard edge).
    void fill(const Shape& shape, const Paint& paint, double opacity = 1.0, double soft = 1.0,
              Blend blend = Blend::kOver);
    void fill_all(const Paint& paint, double opacity = 1.0, Blend blend = Blend::kOver);
    // A soft light (screen blend) or shade (over) limited to 3 sigma.
    void glow(Vec centre, double sigma_x, double sigma_y, const Rgba& c, Blend blend = Blend::kScreen);
    // A soft drop shadow of the shape.
    void shadow(const Shape& shape, Vec offset, double blur, double alpha);

    // 8-bit output: straight-alpha RGBA rows, or RGB flattened on black.
    std::vector<std::uint8_t> rgba8() const;
    std::vector<std::uint8_t> rgb8() const;

private:
    void blend_pixel(int x, int y, const Rgba& c, double cover, Blend blend);
    int w_, h_;
    std::vector<double> px_;   // premultiplied r, g, b, a
};

}  // namespace artgen
